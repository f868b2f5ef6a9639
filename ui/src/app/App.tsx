import { useCallback, useEffect, useLayoutEffect, useMemo, useReducer, useRef, type Dispatch } from "react";
import { errorText } from "../common/errors";
import { hasOwner } from "../common/roles";
import { getUsers, loginByPin, type User } from "../common/api";
import LoginScreen from "../login/LoginScreen";
import NewProfileModal from "../login/NewProfileModal";
import PinForm from "../login/PinForm";
import ProfileGrid from "../login/ProfileGrid";
import { pinWaitSeconds } from "../login/pinWait";
import ProfileSettingsModal from "../profile/ProfileSettingsModal";
import { closeCashRegister } from "./closeCash";
import MainArea from "./MainArea";
import { functionKeyAction, refreshShared } from "./session";
import { cashState, INITIAL_SESSION, sessionReducer, waitLeft, type SessionAction } from "./sessionState";
import Sidebar from "./Sidebar";
import { useForegroundReturn } from "./useForegroundReturn";
import ViewErrorBoundary from "./ViewErrorBoundary";
import type { MainAreaActions } from "./views";

/**
 * The profiles for the login grid (`pending`: a read already under way); a failure keeps the list
 * and is shown on the grid with a retry.
 */
async function loadUsers(dispatch: Dispatch<SessionAction>, pending?: Promise<User[]>): Promise<void> {
  dispatch({ type: "usersLoadStarted" });
  try {
    dispatch({ type: "usersLoaded", users: await (pending ?? getUsers()) });
  } catch (error) {
    console.error("Erro ao listar usuários:", error);
    dispatch({ type: "usersLoadFailed", error: errorText(error, "") });
  }
}

async function login(profile: User, pin: string, dispatch: Dispatch<SessionAction>): Promise<void> {
  dispatch({ type: "loginStarted" });
  try {
    const user = await loginByPin({ userId: profile.id, pin });
    dispatch({ type: "loginSucceeded", user });
  } catch (error) {
    const text = errorText(error, "PIN Incorreto");
    dispatch({ type: "loginFailed", profileId: profile.id, error: text, waitSeconds: pinWaitSeconds(text), now: Date.now() });
  }
}

export interface AppProps {
  /** The profiles' first read, asked for before the page's first screen was drawn. */
  firstUsers?: Promise<User[]>;
}

export default function App({ firstUsers }: AppProps) {
  const [state, dispatch] = useReducer(sessionReducer, INITIAL_SESSION);
  const { currentUser, users, clients, metrics, login: loginState, navigation } = state;
  const { cashOpen } = cashState(metrics);

  // Callbacks that outlive a render (the refresh a view calls when its command returns, the close-cash
  // confirm) ask whoever is logged in at that moment.
  const currentUserRef = useRef(currentUser);
  useLayoutEffect(() => {
    currentUserRef.current = currentUser;
  }, [currentUser]);

  const refresh = useCallback(async () => {
    if (!currentUserRef.current) return;
    await refreshShared({
      setMetrics: (reply) => dispatch({ type: "metricsLoaded", metrics: reply }),
      setClients: (reply) => dispatch({ type: "clientsLoaded", clients: reply }),
    });
  }, []);

  useEffect(() => {
    void loadUsers(dispatch, firstUsers);
  }, [firstUsers]);

  useEffect(() => {
    if (currentUser) void refresh();
  }, [currentUser, navigation.viewKey, refresh]);

  useForegroundReturn(useCallback(() => dispatch({ type: "foregroundReturned" }), []));
  const clockTicked = useCallback(() => dispatch({ type: "clockTicked", now: Date.now() }), []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const action = functionKeyAction(event.key, { currentUser, cashOpen, clients });
      if (!action) return;
      if (action.preventDefault) event.preventDefault();
      dispatch({ type: "functionKey", action });
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [currentUser, cashOpen, clients]);

  const actions = useMemo<MainAreaActions>(
    () => ({
      navigate: (view) => dispatch({ type: "navigated", view }),
      selectClient: (clientId) => dispatch({ type: "clientSelected", clientId }),
      backFromClient: () => dispatch({ type: "navigated", view: "dashboard" }),
      openNewClient: () => dispatch({ type: "newClientRequested" }),
      openCash: () => dispatch({ type: "openCashRequested" }),
      openMovement: (movementType) => dispatch({ type: "movementRequested", movementType }),
      closeNewClient: () => dispatch({ type: "requestClosed", request: "newClient" }),
      closeOpenCash: () => dispatch({ type: "requestClosed", request: "openCash" }),
      closeMovement: () => dispatch({ type: "requestClosed", request: "movement" }),
      closeCash: () =>
        void closeCashRegister(currentUserRef.current, {
          confirm: (message) => window.confirm(message),
          alert: (message) => window.alert(message),
          refresh,
        }),
      refresh: () => void refresh(),
      refreshUsers: () => void loadUsers(dispatch),
    }),
    [refresh],
  );

  if (!currentUser) {
    const owner = hasOwner(users);
    const { chosenProfile } = loginState;
    return (
      <>
        <LoginScreen>
          {chosenProfile ? (
            <PinForm
              profile={chosenProfile}
              pin={loginState.pin}
              showPin={loginState.showPin}
              error={loginState.error}
              waitSeconds={waitLeft(loginState, chosenProfile.id)}
              onWaitTick={clockTicked}
              onPinChange={(pin) => dispatch({ type: "pinChanged", pin })}
              onToggleShowPin={() => dispatch({ type: "showPinToggled" })}
              onSwitchProfile={() => dispatch({ type: "profileSwitched" })}
              onSubmit={() => void login(chosenProfile, loginState.pin, dispatch)}
            />
          ) : (
            <ProfileGrid
              users={users}
              load={state.usersLoad}
              hasOwner={owner}
              onChoose={(user) => dispatch({ type: "profileChosen", user, now: Date.now() })}
              onNewProfile={() => dispatch({ type: "newProfileOpened" })}
              onRetry={() => void loadUsers(dispatch)}
            />
          )}
        </LoginScreen>
        {loginState.newProfileOpen && (
          <NewProfileModal
            hasOwner={owner}
            onClose={() => dispatch({ type: "newProfileClosed" })}
            onSuccess={(created) => {
              dispatch({ type: "profileCreated", user: created });
              void loadUsers(dispatch);
            }}
          />
        )}
      </>
    );
  }

  return (
    <div className="flex h-full w-full overflow-hidden">
      <Sidebar
        currentUser={currentUser}
        viewKey={navigation.viewKey}
        onNavigate={actions.navigate}
        onOpenProfileSettings={() => dispatch({ type: "profileSettingsOpened" })}
        onLogout={() => dispatch({ type: "loggedOut" })}
      />
      <main className="min-w-0 flex-1 overflow-hidden">
        <ViewErrorBoundary
          resetKey={`${navigation.viewKey}:${navigation.selectedClient ?? ""}`}
          onBackToDashboard={() => actions.navigate("dashboard")}
        >
          <MainArea
            currentUser={currentUser}
            navigation={navigation}
            users={users}
            clients={clients}
            metrics={metrics}
            actions={actions}
          />
        </ViewErrorBoundary>
      </main>
      {state.profileSettingsOpen && (
        <ProfileSettingsModal
          currentUser={currentUser}
          onClose={() => dispatch({ type: "profileSettingsClosed" })}
          onUpdateSuccess={(user) => dispatch({ type: "profileUpdated", user })}
        />
      )}
    </div>
  );
}
