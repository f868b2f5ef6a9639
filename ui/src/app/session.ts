import { isAdmin } from "../common/roles";
import type { Client, DashboardMetrics, User, ViewKey } from "../common/types";

/** The views that only administrators may see; other roles get an empty main area there. */
export const ADMIN_ONLY_VIEWS: readonly ViewKey[] = ["team", "services", "settings"];

export function canSeeView(view: ViewKey, user: User): boolean {
  return !ADMIN_ONLY_VIEWS.includes(view) || isAdmin(user);
}

export interface KeyContext {
  currentUser: User | null;
  cashOpen: boolean;
  clients: readonly Client[];
}

export interface KeyAction {
  preventDefault: boolean;
  viewKey?: ViewKey;
  /** undefined leaves the selected client as it is; null clears it. */
  selectedClient?: string | null;
  openCashForm?: boolean;
}

/** What F2, F3 and F5 do; null leaves the key to the web view. */
export function functionKeyAction(key: string, context: KeyContext): KeyAction | null {
  const user = context.currentUser;
  if (!user) return null;
  switch (key) {
    case "F2":
      return { preventDefault: true, viewKey: "clients", selectedClient: null };
    case "F3":
      return context.clients.length > 0
        ? { preventDefault: true, viewKey: "clients", selectedClient: context.clients[0].id }
        : { preventDefault: true, viewKey: "clients" };
    case "F5":
      if (!isAdmin(user)) return { preventDefault: true };
      // A client's profile stands over every view: left in place it would hide the cash view, whose
      // open-cash form would then pop up whenever the profile closed.
      return { preventDefault: true, viewKey: "cash", selectedClient: null, openCashForm: !context.cashOpen };
    default:
      return null;
  }
}

type Invoke = <T>(cmd: string, args?: Record<string, unknown>) => Promise<T>;

export interface RefreshTarget {
  setMetrics(metrics: DashboardMetrics): void;
  setClients(clients: Client[]): void;
}

/** The figures first, the clients after their reply; one failure skips the rest. */
export async function refreshShared(invoke: Invoke, target: RefreshTarget): Promise<void> {
  try {
    const metrics = await invoke<DashboardMetrics>("get_dashboard_metrics");
    target.setMetrics(metrics);
    const clients = await invoke<Client[]>("get_clients");
    target.setClients(clients);
  } catch (error) {
    console.error("Erro ao atualizar dados:", error);
  }
}
