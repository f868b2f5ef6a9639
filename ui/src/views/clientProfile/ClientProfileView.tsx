import type { User } from "../../common/types";

export interface ClientProfileViewProps {
  clientId: string;
  currentUser: User;
  onBack: () => void;
}

// The client profile's content comes with its own work; until then its area stays empty.
export default function ClientProfileView(_props: ClientProfileViewProps) {
  return <div className="h-full" data-view="client-profile" />;
}
