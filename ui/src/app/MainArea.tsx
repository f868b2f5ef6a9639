import type { Client, DashboardMetrics, TransactionType, User } from "../common/api";
import type { ViewKey } from "../common/types";
import AgendaView from "../views/agenda/AgendaView";
import CashFlowView from "../views/cash/CashFlowView";
import ClientProfileView from "../views/clientProfile/ClientProfileView";
import ClientsView from "../views/clients/ClientsView";
import DashboardView from "../views/dashboard/DashboardView";
import ServicesView from "../views/services/ServicesView";
import SettingsView from "../views/settings/SettingsView";
import TeamView from "../views/team/TeamView";
import { canSeeView } from "./session";
import { cashState, type NavigationState } from "./sessionState";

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
  navigation: NavigationState;
  users: User[];
  clients: Client[];
  metrics: DashboardMetrics;
  actions: MainAreaActions;
}

/** The view of the view key, or the selected client's profile over any of them. */
export default function MainArea(props: MainAreaProps) {
  const { currentUser, navigation, actions } = props;
  const { viewKey } = navigation;
  const { cashOpen, cashAmount } = cashState(props.metrics);

  if (navigation.selectedClient) {
    return <ClientProfileView clientId={navigation.selectedClient} currentUser={currentUser} onBack={actions.backFromClient} />;
  }
  if (!canSeeView(viewKey, currentUser)) return null;

  switch (viewKey) {
    case "dashboard":
      return (
        <DashboardView
          metrics={props.metrics}
          cashOpen={cashOpen}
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
          showNewClientModalDirectly={navigation.newClientRequested}
          onCloseNewClientModalDirectly={actions.closeNewClient}
        />
      );
    case "cash":
      return (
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
      );
    case "team":
      return <TeamView users={props.users} onRefreshUsers={actions.refreshUsers} />;
    case "services":
      return <ServicesView />;
    case "settings":
      return <SettingsView />;
  }
}
