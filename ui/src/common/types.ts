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

export interface Service {
  id: string;
  name: string;
  price: number;
  commission_rate: number;
  duration: number;
}

export interface Appointment {
  id: string;
  client_id: string;
  client_name: string;
  user_id: string;
  user_name: string;
  service_id: string;
  service_name: string;
  /** Local wall-clock start, "YYYY-MM-DD HH:MM", no zone. */
  start_time: string;
  duration: number;
  notes: string | null;
  status: string;
  created_at: string;
}

export type PaymentMethod = "pix" | "cash" | "credit" | "debit";

export interface Visit {
  id: string;
  client_id: string;
  client_name: string | null;
  user_id: string;
  barber_name: string | null;
  visit_date: string;
  services: string;
  total_amount: number;
  payment_method: string;
  notes: string | null;
  tip_amount: number;
  commission_amount: number;
  services_detailed: string | null;
}
