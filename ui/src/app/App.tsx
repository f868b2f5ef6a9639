import { useCallback, useEffect, useRef, useState } from "react";
import { invoke } from "../bridge/core";
import { errorText } from "../common/errors";
import type { Client, DashboardMetrics, TransactionType, User, ViewKey } from "../common/types";
import LoginScreen from "../login/LoginScreen";
import NewProfileModal from "../login/NewProfileModal";
import PinForm from "../login/PinForm";
import ProfileGrid from "../login/ProfileGrid";
import ProfileSettingsModal from "../profile/ProfileSettingsModal";
import { closeCashRegister } from "./closeCash";
import MainArea from "./MainArea";
import { EMPTY_METRICS, functionKeyAction, hasOwner, refreshShared } from "./session";
import Sidebar from "./Sidebar";
import { useForegroundReturn } from "./useForegroundReturn";

export default function App() {
  const [users, setUsers] = useState<User[]>([]);
  const [currentUser, setCurrentUser] = useState<User | null>(null);
  const [pin, setPin] = useState("");
  const [chosenProfile, setChosenProfile] = useState<User | null>(null);
  const [loginError, setLoginError] = useState<string | null>(null);
  const [showPin, setShowPin] = useState(false);
  const [viewKey, setViewKey] = useState<ViewKey>("dashboard");
  const [newClientFlag, setNewClientFlag] = useState(false);
  const [openCashFlag, setOpenCashFlag] = useState(false);
  const [movementFlag, setMovementFlag] = useState(false);
  const [movementType, setMovementType] = useState<TransactionType>("entry");
  const [profileSettingsOpen, setProfileSettingsOpen] = useState(false);
  const [newProfileOpen, setNewProfileOpen] = useState(false);
  const [clients, setClients] = useState<Client[]>([]);
  const [selectedClient, setSelectedClient] = useState<string | null>(null);
  const [cashOpen, setCashOpen] = useState(false);
  const [cashAmount, setCashAmount] = useState(0);
  const [metrics, setMetrics] = useState<DashboardMetrics>(EMPTY_METRICS);

  // Event handlers registered once read the session through this.
  const currentUserRef = useRef(currentUser);
  currentUserRef.current = currentUser;

  const loadUsers = useCallback(async () => {
    try {
      const list = await invoke<User[]>("get_users");
      setUsers(list);
      if (list.length === 0) setNewProfileOpen(true);
    } catch (error) {
      console.error("Erro ao listar usuários:", error);
    }
  }, []);

  const refresh = useCallback(async () => {
    if (!currentUserRef.current) return;
    await refreshShared(invoke, {
      setMetrics(reply) {
        setMetrics(reply);
        setCashOpen(reply.active_cash_open);
        setCashAmount(reply.cash_amount);
      },
      setClients,
    });
  }, []);

  useEffect(() => {
    void loadUsers();
  }, [loadUsers]);

  useEffect(() => {
    if (currentUser) void refresh();
  }, [currentUser, viewKey, refresh]);

  useForegroundReturn(() => {
    if (!currentUserRef.current) return;
    setViewKey("dashboard");
    setSelectedClient(null);
  });

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const action = functionKeyAction(event.key, { currentUser, cashOpen, clients });
      if (!action) return;
      if (action.preventDefault) event.preventDefault();
      if (action.viewKey) setViewKey(action.viewKey);
      if (action.selectedClient !== undefined) setSelectedClient(action.selectedClient);
      if (action.openCashForm) setOpenCashFlag(true);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [currentUser, cashOpen, clients]);

  const closeCash = useCallback(() => {
    void closeCashRegister(currentUserRef.current, {
      invoke,
      confirm: (message) => window.confirm(message),
      alert: (message) => window.alert(message),
      refresh,
    });
  }, [refresh]);

  async function login() {
    if (!chosenProfile) return;
    setLoginError(null);
    try {
      const user = await invoke<User>("login_by_pin", { userId: chosenProfile.id, pin });
      setCurrentUser(user);
      setPin("");
      setChosenProfile(null);
    } catch (error) {
      setLoginError(errorText(error, "PIN Incorreto"));
    }
  }

  function navigate(view: ViewKey) {
    setViewKey(view);
    setSelectedClient(null);
  }

  if (!currentUser) {
    const owner = hasOwner(users);
    return (
      <>
        <LoginScreen>
          {chosenProfile ? (
            <PinForm
              profile={chosenProfile}
              pin={pin}
              showPin={showPin}
              error={loginError}
              onPinChange={setPin}
              onToggleShowPin={() => setShowPin((v) => !v)}
              onSwitchProfile={() => setChosenProfile(null)}
              onSubmit={() => void login()}
            />
          ) : (
            <ProfileGrid
              users={users}
              hasOwner={owner}
              onChoose={(user) => {
                setChosenProfile(user);
                setLoginError(null);
              }}
              onNewProfile={() => setNewProfileOpen(true)}
            />
          )}
        </LoginScreen>
        {newProfileOpen && (
          <NewProfileModal
            hasOwner={owner}
            onClose={() => setNewProfileOpen(false)}
            onSuccess={(created) => {
              setNewProfileOpen(false);
              void loadUsers();
              setChosenProfile(created);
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
        viewKey={viewKey}
        onNavigate={navigate}
        onOpenProfileSettings={() => setProfileSettingsOpen(true)}
        onLogout={() => setCurrentUser(null)}
      />
      <main className="min-w-0 flex-1 overflow-hidden">
        <MainArea
          currentUser={currentUser}
          viewKey={viewKey}
          selectedClient={selectedClient}
          users={users}
          clients={clients}
          metrics={metrics}
          cashOpen={cashOpen}
          cashAmount={cashAmount}
          newClientFlag={newClientFlag}
          openCashFlag={openCashFlag}
          movementFlag={movementFlag}
          movementType={movementType}
          actions={{
            navigate,
            selectClient: setSelectedClient,
            backFromClient: () => navigate("dashboard"),
            openNewClient: () => {
              navigate("clients");
              setNewClientFlag(true);
            },
            openCash: () => {
              setViewKey("cash");
              setOpenCashFlag(true);
            },
            openMovement: (type) => {
              setMovementType(type);
              setViewKey("cash");
              setMovementFlag(true);
            },
            closeNewClient: () => setNewClientFlag(false),
            closeOpenCash: () => setOpenCashFlag(false),
            closeMovement: () => setMovementFlag(false),
            closeCash,
            refresh: () => void refresh(),
            refreshUsers: () => void loadUsers(),
          }}
        />
      </main>
      {profileSettingsOpen && (
        <ProfileSettingsModal
          currentUser={currentUser}
          onClose={() => setProfileSettingsOpen(false)}
          onUpdateSuccess={(updated) => {
            setCurrentUser(updated);
            setUsers((list) => list.map((u) => (u.id === updated.id ? updated : u)));
          }}
        />
      )}
    </div>
  );
}
