import type { User } from "../../common/types";

export interface TeamViewProps {
  users: User[];
  onRefreshUsers: () => void;
}

// The team's content comes with its own work; until then its area stays empty.
export default function TeamView(_props: TeamViewProps) {
  return <div className="h-full" data-view="team" />;
}
