// The page root's state in one place: the login screen, the session, what the main area shows and the
// data that several views share. Everything the root does to it is one of the actions below, so the
// transitions can be read and tested without rendering anything.
import type { Client, DashboardMetrics, TransactionType, User } from "../common/api";
import type { ViewKey } from "./views";
import type { KeyAction } from "./session";
import type { UsersLoad } from "../login/ProfileGrid";
import { secondsUntil } from "../login/pinWait";

export const EMPTY_METRICS: DashboardMetrics = {
  visits_count: 0,
  total_revenue: 0,
  active_cash_open: false,
  cash_amount: 0,
};

/**
 * The login screen while no one is logged in. A PIN is a secret on a shared screen: the field and its
 * show-digits toggle are cleared whenever an attempt ends or the form is left.
 */
export interface LoginState {
  /** The profile whose PIN form shows; null shows the profile grid. */
  chosenProfile: User | null;
  pin: string;
  showPin: boolean;
  error: string | null;
  newProfileOpen: boolean;
  /** When each profile that the host made wait may try again (ms since the epoch). */
  waits: Record<string, number>;
  /** The time (ms since the epoch) at which the waits were last looked at. */
  now: number;
}

/**
 * What the main area shows, kept across a logout. The three requests ask the clients and cash views
 * to open a form on arrival; each view clears its own when the form closes.
 */
export interface NavigationState {
  viewKey: ViewKey;
  /** When set, the client's profile replaces the view. */
  selectedClient: string | null;
  newClientRequested: boolean;
  openCashRequested: boolean;
  movementRequested: boolean;
  movementType: TransactionType;
}

export interface SessionState {
  /** The profiles, in the order of `get_users`. */
  users: User[];
  usersLoad: UsersLoad;
  /** None shows the login screen. */
  currentUser: User | null;
  login: LoginState;
  navigation: NavigationState;
  profileSettingsOpen: boolean;
  /** The last `get_clients` reply. */
  clients: Client[];
  /** The last `get_dashboard_metrics` reply; whether the register is open and its balance come from it. */
  metrics: DashboardMetrics;
}

export const INITIAL_SESSION: SessionState = {
  users: [],
  usersLoad: { status: "loading" },
  currentUser: null,
  login: { chosenProfile: null, pin: "", showPin: false, error: null, newProfileOpen: false, waits: {}, now: 0 },
  navigation: {
    viewKey: "dashboard",
    selectedClient: null,
    newClientRequested: false,
    openCashRequested: false,
    movementRequested: false,
    movementType: "entry",
  },
  profileSettingsOpen: false,
  clients: [],
  metrics: EMPTY_METRICS,
};

export type FormRequest = "newClient" | "openCash" | "movement";

export type SessionAction =
  | { type: "usersLoadStarted" }
  | { type: "usersLoaded"; users: User[] }
  | { type: "usersLoadFailed"; error: string }
  | { type: "profileChosen"; user: User; now: number }
  | { type: "profileSwitched" }
  | { type: "pinChanged"; pin: string }
  | { type: "showPinToggled" }
  | { type: "loginStarted" }
  | { type: "loginSucceeded"; user: User }
  /** `waitSeconds`: how long the host made the profile wait, when it did. */
  | { type: "loginFailed"; profileId: string; error: string; waitSeconds: number | null; now: number }
  | { type: "clockTicked"; now: number }
  | { type: "newProfileOpened" }
  | { type: "newProfileClosed" }
  | { type: "profileCreated"; user: User }
  | { type: "loggedOut" }
  | { type: "navigated"; view: ViewKey }
  | { type: "clientSelected"; clientId: string }
  | { type: "newClientRequested" }
  | { type: "openCashRequested" }
  | { type: "movementRequested"; movementType: TransactionType }
  | { type: "requestClosed"; request: FormRequest }
  | { type: "functionKey"; action: KeyAction }
  | { type: "foregroundReturned" }
  | { type: "metricsLoaded"; metrics: DashboardMetrics }
  | { type: "clientsLoaded"; clients: Client[] }
  | { type: "profileSettingsOpened" }
  | { type: "profileSettingsClosed" }
  | { type: "profileUpdated"; user: User };

const REQUEST_FLAG = {
  newClient: "newClientRequested",
  openCash: "openCashRequested",
  movement: "movementRequested",
} as const satisfies Record<FormRequest, keyof NavigationState>;

function withLogin(state: SessionState, change: Partial<LoginState>): SessionState {
  return { ...state, login: { ...state.login, ...change } };
}

/** The whole seconds that `profileId` must still wait before trying a PIN; 0 when it may now. */
export function waitLeft(login: LoginState, profileId: string): number {
  const endsAt = login.waits[profileId];
  return endsAt === undefined ? 0 : secondsUntil(endsAt, login.now);
}

const CLEARED_PIN: Partial<LoginState> = { pin: "", showPin: false };

function withNavigation(state: SessionState, change: Partial<NavigationState>): SessionState {
  return { ...state, navigation: { ...state.navigation, ...change } };
}

export function sessionReducer(state: SessionState, action: SessionAction): SessionState {
  switch (action.type) {
    case "usersLoadStarted":
      return { ...state, usersLoad: { status: "loading" } };
    case "usersLoadFailed":
      // The list stays as it was.
      return { ...state, usersLoad: { status: "failed", error: action.error } };
    case "usersLoaded": {
      const next: SessionState = { ...state, users: action.users, usersLoad: { status: "loaded" } };
      // With no profile at all the owner's form opens at once.
      return action.users.length === 0 ? withLogin(next, { newProfileOpen: true }) : next;
    }
    case "profileChosen":
      return withLogin(state, { ...CLEARED_PIN, chosenProfile: action.user, error: null, now: action.now });
    case "profileSwitched":
      return withLogin(state, { ...CLEARED_PIN, chosenProfile: null });
    case "pinChanged":
      return withLogin(state, { pin: action.pin });
    case "showPinToggled":
      return withLogin(state, { showPin: !state.login.showPin });
    case "loginStarted":
      return withLogin(state, { error: null });
    case "loginSucceeded":
      return withLogin({ ...state, currentUser: action.user }, { ...CLEARED_PIN, chosenProfile: null });
    case "loginFailed": {
      const waits = { ...state.login.waits };
      if (action.waitSeconds !== null) waits[action.profileId] = action.now + action.waitSeconds * 1000;
      return withLogin(state, { ...CLEARED_PIN, error: action.error, waits, now: action.now });
    }
    case "clockTicked": {
      const { waits, chosenProfile } = state.login;
      const ended = Object.keys(waits).filter((id) => waits[id] <= action.now);
      const change: Partial<LoginState> = { now: action.now };
      if (ended.length > 0) change.waits = Object.fromEntries(Object.entries(waits).filter(([id]) => !ended.includes(id)));
      // The refusal that asked for the wait has said all it had to.
      if (chosenProfile && ended.includes(chosenProfile.id)) change.error = null;
      return withLogin(state, change);
    }
    case "newProfileOpened":
      return state.usersLoad.status === "loaded" ? withLogin(state, { newProfileOpen: true }) : state;
    case "newProfileClosed":
      return withLogin(state, { newProfileOpen: false });
    case "profileCreated":
      return withLogin(state, { newProfileOpen: false, chosenProfile: action.user });
    case "loggedOut":
      // Only the user goes: the view, the selected client and the data wait for the next login.
      return withLogin({ ...state, currentUser: null }, CLEARED_PIN);
    case "navigated":
      return withNavigation(state, { viewKey: action.view, selectedClient: null });
    case "clientSelected":
      return withNavigation(state, { selectedClient: action.clientId });
    case "newClientRequested":
      return withNavigation(state, { viewKey: "clients", selectedClient: null, newClientRequested: true });
    case "openCashRequested":
      return withNavigation(state, { viewKey: "cash", openCashRequested: true });
    case "movementRequested":
      return withNavigation(state, { viewKey: "cash", movementRequested: true, movementType: action.movementType });
    case "requestClosed":
      return withNavigation(state, { [REQUEST_FLAG[action.request]]: false });
    case "functionKey": {
      const { viewKey, selectedClient, openCashForm } = action.action;
      const change: Partial<NavigationState> = {};
      if (viewKey) change.viewKey = viewKey;
      if (selectedClient !== undefined) change.selectedClient = selectedClient;
      if (openCashForm) change.openCashRequested = true;
      return Object.keys(change).length === 0 ? state : withNavigation(state, change);
    }
    case "foregroundReturned": {
      const { viewKey, selectedClient } = state.navigation;
      if (!state.currentUser || (viewKey === "dashboard" && selectedClient === null)) return state;
      return withNavigation(state, { viewKey: "dashboard", selectedClient: null });
    }
    case "metricsLoaded":
      return { ...state, metrics: action.metrics };
    case "clientsLoaded":
      return { ...state, clients: action.clients };
    case "profileSettingsOpened":
      return { ...state, profileSettingsOpen: true };
    case "profileSettingsClosed":
      return { ...state, profileSettingsOpen: false };
    case "profileUpdated": {
      const updated = action.user;
      return {
        ...state,
        currentUser: updated,
        users: state.users.map((u) => (u.id === updated.id ? updated : u)),
      };
    }
  }
}

/** Whether a register is open, and its balance, as the last figures tell. */
export function cashState(metrics: DashboardMetrics): { cashOpen: boolean; cashAmount: number } {
  return { cashOpen: metrics.active_cash_open, cashAmount: metrics.cash_amount };
}
