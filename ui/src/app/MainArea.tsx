import type { Client, DashboardMetrics, TransactionType, User, ViewKey } from "../common/types";
import AgendaView from "../views/agenda/AgendaView";
import CashFlowView from "../views/cash/CashFlowView";
import ClientProfileView from "../views/clientProfile/ClientProfileView";
import ClientsView from "../views/clients/ClientsView";
import DashboardView from "../views/dashboard/DashboardView";
import ServicesView from "../views/services/ServicesView";
import SettingsView from "../views/settings/SettingsView";
import TeamView from "../views/team/TeamView";
import { canSeeView } from "./session";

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

interface MainAreaProps {
  currentUser: User;
  viewKey: ViewKey;
  selectedClient: string | null;
  users: User[];
  clients: Client[];
  metrics: DashboardMetrics;
  cashOpen: boolean;
  cashAmount: number;
  newClientFlag: boolean;
  openCashFlag: boolean;
  movementFlag: boolean;
  movementType: TransactionType;
  actions: MainAreaActions;
}

/** The view of the view key, or the selected client's profile over any of them. */
export default function MainArea(props: MainAreaProps) {
  const { currentUser, viewKey, actions } = props;

  if (props.selectedClient) {
    return <ClientProfileView clientId={props.selectedClient} currentUser={currentUser} onBack={actions.backFromClient} />;
  }
  if (!canSeeView(viewKey, currentUser)) return null;

  switch (viewKey) {
    case "dashboard":
      return (
        <DashboardView
          metrics={props.metrics}
          cashOpen={props.cashOpen}
          currentUserRole={currentUser.role}
          clients={props.clients}
          onNavigateToClients={() => actions.navigate("clients")}
          onNavigateToClientsAndRegister={actions.openNewClient}
          onOpenCashModal={actions.openCash}
          onOpenWithdrawalModal={() => actions.openMovement("withdrawal")}
          onOpenEntryModal={() => actions.openMovement("entry")}
          onCloseCash={actions.closeCash}
        />
      );
    case "agenda":
      return <AgendaView />;
    case "clients":
      return (
        <ClientsView
          clients={props.clients}
          onSelectClient={actions.selectClient}
          onRefreshClients={actions.refresh}
          showNewClientModalDirectly={props.newClientFlag}
          onCloseNewClientModalDirectly={actions.closeNewClient}
        />
      );
    case "cash":
      return (
        <CashFlowView
          cashOpen={props.cashOpen}
          cashAmount={props.cashAmount}
          currentUser={currentUser}
          onRefreshData={actions.refresh}
          showOpenCashModalDirectly={props.openCashFlag}
          onCloseOpenCashModalDirectly={actions.closeOpenCash}
          showTransactionModalDirectly={props.movementFlag}
          onCloseTransactionModalDirectly={actions.closeMovement}
          preSelectedTransactionType={props.movementType}
          onCloseCash={actions.closeCash}
        />
      );
    case "team":
      return <TeamView users={props.users} onRefreshUsers={actions.refreshUsers} />;
    case "services":
      return <ServicesView />;
    case "settings":
      return <SettingsView />;
  }
}
