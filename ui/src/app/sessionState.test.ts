import { describe, expect, it } from "vitest";
import type { Role, User } from "../common/api";
import { testClient as client, testUser } from "../test/records";
import { cashState, INITIAL_SESSION, sessionReducer, waitLeft, type SessionAction, type SessionState } from "./sessionState";

const user = (id: string, role: Role = "barber") => testUser(role, id);

const ANA = user("ana", "admin");
const RUI = user("rui");

const run = (actions: SessionAction[], from: SessionState = INITIAL_SESSION) => actions.reduce(sessionReducer, from);
const failed = (who: User, error: string, waitSeconds: number | null = null, now = 0): SessionAction => ({
  type: "loginFailed",
  profileId: who.id,
  error,
  waitSeconds,
  now,
});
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

  it("choosing clears the error", () => {
    const state = run([{ type: "profileChosen", user: ANA, now: 0 }, failed(ANA, "PIN incorreto. Acesso negado.")]);
    expect(run([{ type: "profileChosen", user: RUI, now: 0 }], state).login).toMatchObject({ chosenProfile: RUI, error: null });
  });

  // The next person at the counter finds neither the digits nor the toggle that showed them.
  const typedAndShown: SessionAction[] = [
    { type: "usersLoaded", users: [ANA, RUI] },
    { type: "profileChosen", user: ANA, now: 0 },
    { type: "pinChanged", pin: "98" },
    { type: "showPinToggled" },
  ];
  it.each<[string, SessionAction[], object]>([
    ["a refused attempt", [failed(ANA, "PIN incorreto. Acesso negado.")], { chosenProfile: ANA, error: "PIN incorreto. Acesso negado." }],
    ["'Trocar'", [{ type: "profileSwitched" }], { chosenProfile: null }],
    ["a login", [{ type: "loginStarted" }, { type: "loginSucceeded", user: ANA }], { chosenProfile: null }],
    ["a logout", [{ type: "loginSucceeded", user: ANA }, { type: "loggedOut" }], { chosenProfile: null }],
  ])("%s clears the PIN and hides the digits", (_case, then, expected) => {
    const state = run([...typedAndShown, ...then]);
    expect(state.login).toMatchObject({ ...expected, pin: "", showPin: false });
  });

  it("a created profile closes the form and becomes the chosen one", () => {
    const state = run([{ type: "newProfileOpened" }, { type: "profileCreated", user: RUI }]);
    expect(state.login).toMatchObject({ newProfileOpen: false, chosenProfile: RUI });
  });
});

describe("sessionReducer: waits the host asks for", () => {
  const WAIT_TEXT = "Muitas tentativas. Tente novamente em 30 segundos.";
  const waiting = run([{ type: "usersLoaded", users: [ANA, RUI] }, { type: "profileChosen", user: ANA, now: 1_000 }, failed(ANA, WAIT_TEXT, 30, 1_000)]);

  it("holds the wait of the refused profile only", () => {
    expect(waitLeft(waiting.login, ANA.id)).toBe(30);
    expect(waitLeft(waiting.login, RUI.id)).toBe(0);
    expect(waiting.login.error).toBe(WAIT_TEXT);
  });

  it("counts down as the clock ticks, and ends with the refusal gone", () => {
    const later = run([{ type: "clockTicked", now: 13_000 }], waiting);
    expect(waitLeft(later.login, ANA.id)).toBe(18);
    expect(later.login.error).toBe(WAIT_TEXT);
    const over = run([{ type: "clockTicked", now: 31_000 }], later);
    expect(waitLeft(over.login, ANA.id)).toBe(0);
    expect(over.login).toMatchObject({ waits: {}, error: null });
  });

  it("is still there when the profile is chosen again, on the clock of that moment", () => {
    const back = run([{ type: "profileSwitched" }, { type: "profileChosen", user: RUI, now: 5_000 }, { type: "profileSwitched" }, { type: "profileChosen", user: ANA, now: 21_000 }], waiting);
    expect(waitLeft(back.login, ANA.id)).toBe(10);
  });

  it("a wait of another profile ending leaves the shown refusal alone", () => {
    const onRui = run([{ type: "profileSwitched" }, { type: "profileChosen", user: RUI, now: 2_000 }, failed(RUI, "PIN incorreto. Acesso negado.")], waiting);
    const after = run([{ type: "clockTicked", now: 40_000 }], onRui);
    expect(after.login).toMatchObject({ waits: {}, error: "PIN incorreto. Acesso negado." });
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
    const after = run([{ type: "loggedOut" }, { type: "profileChosen", user: RUI, now: 0 }, { type: "loginSucceeded", user: RUI }], before);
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
