import type { Client, DashboardMetrics } from "../../common/types";

export interface DashboardViewProps {
  metrics: DashboardMetrics;
  cashOpen: boolean;
  currentUserRole: string;
  clients: Client[];
  onNavigateToClients: () => void;
  onNavigateToClientsAndRegister: () => void;
  onOpenCashModal: () => void;
  onOpenWithdrawalModal: () => void;
  onOpenEntryModal: () => void;
  onCloseCash: () => void;
}

// The dashboard's content comes with its own work; until then its area stays empty.
export default function DashboardView(_props: DashboardViewProps) {
  return <div className="h-full" data-view="dashboard" />;
}
