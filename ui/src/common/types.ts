// Records as the native side sends them (snake_case keys).

export type Role = "admin" | "barber";

export interface User {
  id: string;
  name: string;
  role: Role;
  avatar_url: string | null;
  service_commissions: string | null;
  show_in_agenda: number;
}

export interface Client {
  id: string;
  name: string;
  phone: string;
  birthday: string | null;
  notes: string | null;
  created_at: string | null;
}

export interface DashboardMetrics {
  visits_count: number;
  total_revenue: number;
  active_cash_open: boolean;
  cash_amount: number;
}

export const VIEW_KEYS = ["dashboard", "agenda", "clients", "cash", "team", "services", "settings"] as const;
export type ViewKey = (typeof VIEW_KEYS)[number];

export type TransactionType = "entry" | "withdrawal";
