import type { Client } from "../../common/types";

export interface ClientsViewProps {
  clients: Client[];
  onSelectClient: (clientId: string) => void;
  onRefreshClients: () => void;
  showNewClientModalDirectly: boolean;
  onCloseNewClientModalDirectly: () => void;
}

// The clients' content comes with its own work; until then its area stays empty.
export default function ClientsView(_props: ClientsViewProps) {
  return <div className="h-full" data-view="clients" />;
}
