import type { Client, DashboardMetrics, User } from "../common/api";
import ClientProfileView from "../views/clientProfile/ClientProfileView";
import { cashState, type NavigationState } from "./sessionState";
import { canSeeView, viewEntry, type MainAreaActions } from "./views";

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

  if (navigation.selectedClient) {
    return <ClientProfileView clientId={navigation.selectedClient} currentUser={currentUser} onBack={actions.backFromClient} />;
  }
  if (!canSeeView(viewKey, currentUser)) return null;
  return viewEntry(viewKey).render({ ...props, ...cashState(props.metrics) });
}
