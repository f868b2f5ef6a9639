import { describe, expect, it } from "vitest";
import type { Role, User } from "../common/types";
import { testClient as client, testUser } from "../test/records";
import { cashState, INITIAL_SESSION, sessionReducer, type SessionAction, type SessionState } from "./sessionState";

const user = (id: string, role: Role = "barber") => testUser(role, id);

const ANA = user("ana", "admin");
const RUI = user("rui");

const run = (actions: SessionAction[], from: SessionState = INITIAL_SESSION) => actions.reduce(sessionReducer, from);
const loggedIn = (who: User = ANA) => run([{ type: "usersLoaded", users: [ANA, RUI] }, { type: "loginSucceeded", user: who }]);

describe("sessionReducer: login screen", () => {
  it("opens the owner's form when the profile list comes back empty, and only then", () => {
    expect(run([{ type: "usersLoaded", users: [] }]).login.newProfileOpen).toBe(true);
    expect(run([{ type: "usersLoaded", users: [RUI] }]).login.newProfileOpen).toBe(false);
  });

  it.each<[string, SessionAction[], boolean]>([
    ["before the list was read", [], false],
    ["after a failed read", [{ type: "usersLoadFailed", error: "database is locked" }], false],
    ["while reading again", [{ type: "usersLoaded", users: [ANA] }, { type: "usersLoadStarted" }], false],
    ["once a list was read", [{ type: "usersLoaded", users: [ANA] }], true],
  ])("the new-profile tile opens the form only once a list was read: %s", (_case, before, opens) => {
    expect(run([...before, { type: "newProfileOpened" }]).login.newProfileOpen).toBe(opens);
  });

  it("a failed read keeps the list it had", () => {
    const state = run([{ type: "usersLoaded", users: [ANA, RUI] }, { type: "usersLoadStarted" }, { type: "usersLoadFailed", error: "x" }]);
    expect(state.users).toEqual([ANA, RUI]);
    expect(state.usersLoad).toEqual({ status: "failed", error: "x" });
  });

  it("choosing clears the error; switching keeps the digits and the toggle", () => {
    const state = run([
      { type: "profileChosen", user: ANA },
      { type: "pinChanged", pin: "98" },
      { type: "showPinToggled" },
      { type: "loginFailed", error: "PIN incorreto. Acesso negado." },
      { type: "profileSwitched" },
    ]);
    expect(state.login).toMatchObject({ chosenProfile: null, pin: "98", showPin: true, error: "PIN incorreto. Acesso negado." });
    expect(run([{ type: "profileChosen", user: RUI }], state).login).toMatchObject({ chosenProfile: RUI, error: null });
  });

  it("a login empties the PIN and forgets the chosen profile", () => {
    const state = run([
      { type: "profileChosen", user: ANA },
      { type: "pinChanged", pin: "1234" },
      { type: "loginStarted" },
      { type: "loginSucceeded", user: ANA },
    ]);
    expect(state.currentUser).toBe(ANA);
    expect(state.login).toMatchObject({ chosenProfile: null, pin: "" });
  });

  it("a created profile closes the form and becomes the chosen one", () => {
    const state = run([{ type: "newProfileOpened" }, { type: "profileCreated", user: RUI }]);
    expect(state.login).toMatchObject({ newProfileOpen: false, chosenProfile: RUI });
  });
});

describe("sessionReducer: navigation", () => {
  const onProfile = run([{ type: "navigated", view: "agenda" }, { type: "clientSelected", clientId: "c1" }], loggedIn());

  it.each<[string, SessionAction, object]>([
    ["a sidebar entry clears the client", { type: "navigated", view: "team" }, { viewKey: "team", selectedClient: null }],
    ["the new-client request", { type: "newClientRequested" }, { viewKey: "clients", selectedClient: null, newClientRequested: true }],
    ["the open-cash request keeps the client", { type: "openCashRequested" }, { viewKey: "cash", selectedClient: "c1", openCashRequested: true }],
    [
      "a withdrawal request",
      { type: "movementRequested", movementType: "withdrawal" },
      { viewKey: "cash", movementRequested: true, movementType: "withdrawal" },
    ],
    ["F3's action", { type: "functionKey", action: { preventDefault: true, viewKey: "clients", selectedClient: "c2" } }, { viewKey: "clients", selectedClient: "c2" }],
    ["F5's action while closed", { type: "functionKey", action: { preventDefault: true, viewKey: "cash", openCashForm: true } }, { viewKey: "cash", selectedClient: "c1", openCashRequested: true }],
    ["the return to the foreground", { type: "foregroundReturned" }, { viewKey: "dashboard", selectedClient: null }],
  ])("%s", (_case, action, expected) => {
    expect(sessionReducer(onProfile, action).navigation).toMatchObject(expected);
  });

  it("an action that changes nothing keeps the same state", () => {
    expect(sessionReducer(onProfile, { type: "functionKey", action: { preventDefault: true } })).toBe(onProfile);
    const onDashboard = loggedIn();
    expect(sessionReducer(onDashboard, { type: "foregroundReturned" })).toBe(onDashboard);
  });

  it("the return to the foreground does nothing while logged out", () => {
    const out = run([{ type: "loggedOut" }], onProfile);
    expect(sessionReducer(out, { type: "foregroundReturned" }).navigation).toEqual(onProfile.navigation);
  });

  it("each view clears only its own request", () => {
    const all = run(
      [{ type: "newClientRequested" }, { type: "openCashRequested" }, { type: "movementRequested", movementType: "entry" }],
      loggedIn(),
    );
    expect(run([{ type: "requestClosed", request: "openCash" }], all).navigation).toMatchObject({
      newClientRequested: true,
      openCashRequested: false,
      movementRequested: true,
    });
    expect(run([{ type: "requestClosed", request: "newClient" }, { type: "requestClosed", request: "movement" }], all).navigation).toMatchObject({
      newClientRequested: false,
      openCashRequested: true,
      movementRequested: false,
    });
  });

  it("a logout keeps the view, the client, the requests and the data for the next login", () => {
    const before = run(
      [
        { type: "openCashRequested" },
        { type: "clientsLoaded", clients: [client("c1")] },
        { type: "metricsLoaded", metrics: { visits_count: 1, total_revenue: 30, active_cash_open: true, cash_amount: 80 } },
      ],
      onProfile,
    );
    const after = run([{ type: "loggedOut" }, { type: "profileChosen", user: RUI }, { type: "loginSucceeded", user: RUI }], before);
    expect(after.currentUser).toBe(RUI);
    expect(after.navigation).toEqual(before.navigation);
    expect(after.clients).toBe(before.clients);
    expect(after.metrics).toBe(before.metrics);
  });
});

describe("sessionReducer: profile settings", () => {
  it("the saved profile becomes the logged-in one and replaces its entry in the list", () => {
    const renamed = { ...RUI, name: "Rui L." };
    const state = run([{ type: "profileSettingsOpened" }, { type: "profileUpdated", user: renamed }, { type: "profileSettingsClosed" }], loggedIn(RUI));
    expect(state.currentUser).toBe(renamed);
    expect(state.users).toEqual([ANA, renamed]);
    expect(state.profileSettingsOpen).toBe(false);
  });
});

describe("cashState", () => {
  it("reads whether a register is open and its balance from the figures", () => {
    expect(cashState(INITIAL_SESSION.metrics)).toEqual({ cashOpen: false, cashAmount: 0 });
    expect(cashState({ visits_count: 3, total_revenue: 90, active_cash_open: true, cash_amount: 140.5 })).toEqual({
      cashOpen: true,
      cashAmount: 140.5,
    });
  });
});
