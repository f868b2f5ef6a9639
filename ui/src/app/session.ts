import { isAdmin } from "../common/roles";
import { getClients, getDashboardMetrics, type Client, type DashboardMetrics, type User } from "../common/api";
import type { ViewKey } from "./views";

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

export interface RefreshTarget {
  setMetrics(metrics: DashboardMetrics): void;
  setClients(clients: Client[]): void;
}

/** The figures first, the clients after their reply; one failure skips the rest. */
export async function refreshShared(target: RefreshTarget): Promise<void> {
  try {
    const metrics = await getDashboardMetrics();
    target.setMetrics(metrics);
    const clients = await getClients();
    target.setClients(clients);
  } catch (error) {
    console.error("Erro ao atualizar dados:", error);
  }
}
