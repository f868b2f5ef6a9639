// Replies of the cash and figures commands, as the native side sends them (snake_case keys).

export interface CashDebit {
  id: string;
  user_id: string;
  user_name: string;
  amount: number;
  description: string;
  status: string;
  settled_at: string | null;
  settled_by: string | null;
  created_at: string;
}

export interface CommissionBarberRow {
  user_id: string;
  user_name: string;
  month_revenue: number;
  month_commission: number;
  month_tips: number;
  month_withdrawals: number;
}

export interface CommissionSummary {
  today_revenue: number;
  today_commission: number;
  today_tips: number;
  today_shop: number;
  today_withdrawals: number;
  week_revenue: number;
  week_commission: number;
  week_tips: number;
  week_shop: number;
  week_withdrawals: number;
  month_revenue: number;
  month_commission: number;
  month_tips: number;
  month_shop: number;
  month_withdrawals: number;
  barber_breakdown: CommissionBarberRow[];
}

export interface ReportBarberRow {
  user_id: string;
  user_name: string;
  revenue: number;
  commission: number;
  tips: number;
  withdrawals: number;
}

export interface CustomReport {
  start_date: string;
  end_date: string;
  filter_user_name: string | null;
  revenue: number;
  commission: number;
  tips: number;
  shop: number;
  withdrawals: number;
  barber_breakdown: ReportBarberRow[];
}
