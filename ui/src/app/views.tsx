import { Calendar, DollarSign, Scissors, Settings, Shield, TrendingUp, Users, type LucideIcon } from "lucide-react";
import type { ReactNode } from "react";
import type { Client, DashboardMetrics, TransactionType, User } from "../common/api";
import { isAdmin } from "../common/roles";
import AgendaView from "../views/agenda/AgendaView";
import CashFlowView from "../views/cash/CashFlowView";
import ClientsView from "../views/clients/ClientsView";
import DashboardView from "../views/dashboard/DashboardView";
import ServicesView from "../views/services/ServicesView";
import SettingsView from "../views/settings/SettingsView";
import TeamView from "../views/team/TeamView";
import type { NavigationState } from "./sessionState";

export interface MainAreaActions {
  navigate(view: ViewKey): void;
  selectClient(clientId: string): void;
  backFromClient(): void;
  openNewClient(): void;
  openCash(): void;
  openMovement(type: TransactionType): void;
  closeNewClient(): void;
  closeOpenCash(): void;
  closeMovement(): void;
  closeCash(): void;
  refresh(): void;
  refreshUsers(): void;
}

/** What a view may be given: the session's shared data and what the main area can do. */
export interface ViewContext {
  currentUser: User;
  navigation: NavigationState;
  users: User[];
  clients: Client[];
  metrics: DashboardMetrics;
  cashOpen: boolean;
  cashAmount: number;
  actions: MainAreaActions;
}

interface ViewEntry {
  key: string;
  label: string;
  icon: LucideIcon;
  /** Only administrators find it in the sidebar; others may still be led there (the dashboard's cash buttons). */
  listedForAdminsOnly: boolean;
  /** Only administrators see it at all: others get an empty main area there. */
  shownToAdminsOnly: boolean;
  render(context: ViewContext): ReactNode;
}

/** Every view of the main area, in the sidebar's order: a new view is an entry here and its folder. */
export const VIEWS = [
  {
    key: "dashboard",
    label: "Painel Geral",
    icon: TrendingUp,
    listedForAdminsOnly: false,
    shownToAdminsOnly: false,
    render: ({ metrics, cashOpen, currentUser, clients, actions }: ViewContext): ReactNode => (
      <DashboardView
        metrics={metrics}
        cashOpen={cashOpen}
        currentUserRole={currentUser.role}
        clients={clients}
        onNavigateToClients={() => actions.navigate("clients")}
        onNavigateToClientsAndRegister={actions.openNewClient}
        onOpenCashModal={actions.openCash}
        onOpenWithdrawalModal={() => actions.openMovement("withdrawal")}
        onOpenEntryModal={() => actions.openMovement("entry")}
        onCloseCash={actions.closeCash}
      />
    ),
  },
  {
    key: "agenda",
    label: "Agenda",
    icon: Calendar,
    listedForAdminsOnly: false,
    shownToAdminsOnly: false,
    render: (): ReactNode => <AgendaView />,
  },
  {
    key: "cash",
    label: "Fluxo de Caixa",
    icon: DollarSign,
    listedForAdminsOnly: true,
    shownToAdminsOnly: false,
    render: ({ cashOpen, cashAmount, currentUser, navigation, actions }: ViewContext): ReactNode => (
      <CashFlowView
        cashOpen={cashOpen}
        cashAmount={cashAmount}
        currentUser={currentUser}
        onRefreshData={actions.refresh}
        showOpenCashModalDirectly={navigation.openCashRequested}
        onCloseOpenCashModalDirectly={actions.closeOpenCash}
        showTransactionModalDirectly={navigation.movementRequested}
        onCloseTransactionModalDirectly={actions.closeMovement}
        preSelectedTransactionType={navigation.movementType}
        onCloseCash={actions.closeCash}
      />
    ),
  },
  {
    key: "clients",
    label: "Clientes & Galeria",
    icon: Users,
    listedForAdminsOnly: false,
    shownToAdminsOnly: false,
    render: ({ clients, navigation, actions }: ViewContext): ReactNode => (
      <ClientsView
        clients={clients}
        onSelectClient={actions.selectClient}
        onRefreshClients={actions.refresh}
        showNewClientModalDirectly={navigation.newClientRequested}
        onCloseNewClientModalDirectly={actions.closeNewClient}
      />
    ),
  },
  {
    key: "team",
    label: "Gerenciar Equipe",
    icon: Shield,
    listedForAdminsOnly: true,
    shownToAdminsOnly: true,
    render: ({ users, actions }: ViewContext): ReactNode => <TeamView users={users} onRefreshUsers={actions.refreshUsers} />,
  },
  {
    key: "services",
    label: "Gerenciar Serviços",
    icon: Scissors,
    listedForAdminsOnly: true,
    shownToAdminsOnly: true,
    render: (): ReactNode => <ServicesView />,
  },
  {
    key: "settings",
    label: "Configurações & Backup",
    icon: Settings,
    listedForAdminsOnly: true,
    shownToAdminsOnly: true,
    render: (): ReactNode => <SettingsView />,
  },
] as const satisfies readonly ViewEntry[];

type View = (typeof VIEWS)[number];
export type ViewKey = View["key"];

/** A view's entry by its key (every key has one). */
export function viewEntry(view: ViewKey): View {
  return VIEWS.find((entry) => entry.key === view)!;
}

/** The sidebar's entries for the user. */
export function listedViews(user: User): readonly View[] {
  return VIEWS.filter((entry) => !entry.listedForAdminsOnly || isAdmin(user));
}

/** Whether the main area shows the view to the user, however the user got there. */
export function canSeeView(view: ViewKey, user: User): boolean {
  return !viewEntry(view).shownToAdminsOnly || isAdmin(user);
}
