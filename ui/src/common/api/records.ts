// The records the host replies with (snake_case keys, in the host's order), and the page's types
// derived from them.
import { boolean, integer, list, nullable, number, record, text, type Infer } from "./schema";

export type Role = "admin" | "barber";

export const userSchema = record("User", {
  id: text(),
  name: text(),
  role: text<Role>(),
  avatar_url: nullable(text()),
  service_commissions: nullable(text()),
  show_in_agenda: integer,
});
export type User = Infer<typeof userSchema>;

export const clientSchema = record("Client", {
  id: text(),
  name: text(),
  phone: text(),
  birthday: nullable(text()),
  notes: nullable(text()),
  created_at: nullable(text()),
});
export type Client = Infer<typeof clientSchema>;

export const dashboardMetricsSchema = record("DashboardMetrics", {
  visits_count: integer,
  total_revenue: number,
  active_cash_open: boolean,
  cash_amount: number,
});
export type DashboardMetrics = Infer<typeof dashboardMetricsSchema>;

export const serviceSchema = record("Service", {
  id: text(),
  name: text(),
  price: number,
  commission_rate: number,
  duration: integer,
});
export type Service = Infer<typeof serviceSchema>;

export const appointmentSchema = record("Appointment", {
  id: text(),
  client_id: text(),
  client_name: text(),
  user_id: text(),
  user_name: text(),
  service_id: text(),
  service_name: text(),
  /** Local wall-clock start, "YYYY-MM-DD HH:MM", no zone. */
  start_time: text(),
  duration: integer,
  notes: nullable(text()),
  status: text(),
  created_at: text(),
});
export type Appointment = Infer<typeof appointmentSchema>;

export const visitSchema = record("Visit", {
  id: text(),
  client_id: text(),
  client_name: nullable(text()),
  user_id: text(),
  barber_name: nullable(text()),
  visit_date: text(),
  services: text(),
  total_amount: number,
  payment_method: text(),
  notes: nullable(text()),
  tip_amount: number,
  commission_amount: number,
  services_detailed: nullable(text()),
});
export type Visit = Infer<typeof visitSchema>;

export const visitPhotoSchema = record("VisitPhoto", {
  id: text(),
  visit_id: text(),
  client_id: text(),
  file_path: text(),
  style_name: nullable(text()),
  tools_used: nullable(text()),
  products_used: nullable(text()),
  created_at: nullable(text()),
});
export type VisitPhoto = Infer<typeof visitPhotoSchema>;

export const clientProfileSchema = record("ClientProfile", {
  client: clientSchema,
  visits: list(visitSchema),
  photos: list(visitPhotoSchema),
});
export type ClientProfile = Infer<typeof clientProfileSchema>;

export const cashDebitSchema = record("CashDebit", {
  id: text(),
  user_id: text(),
  user_name: text(),
  amount: number,
  description: text(),
  status: text(),
  settled_at: nullable(text()),
  settled_by: nullable(text()),
  created_at: text(),
});
export type CashDebit = Infer<typeof cashDebitSchema>;

export const commissionBarberRowSchema = record("CommissionBarberRow", {
  user_id: text(),
  user_name: text(),
  month_revenue: number,
  month_commission: number,
  month_tips: number,
  month_withdrawals: number,
});
export type CommissionBarberRow = Infer<typeof commissionBarberRowSchema>;

export const commissionSummarySchema = record("CommissionSummary", {
  today_revenue: number,
  today_commission: number,
  today_tips: number,
  today_shop: number,
  today_withdrawals: number,
  week_revenue: number,
  week_commission: number,
  week_tips: number,
  week_shop: number,
  week_withdrawals: number,
  month_revenue: number,
  month_commission: number,
  month_tips: number,
  month_shop: number,
  month_withdrawals: number,
  barber_breakdown: list(commissionBarberRowSchema),
});
export type CommissionSummary = Infer<typeof commissionSummarySchema>;

export const reportBarberRowSchema = record("ReportBarberRow", {
  user_id: text(),
  user_name: text(),
  revenue: number,
  commission: number,
  tips: number,
  withdrawals: number,
});
export type ReportBarberRow = Infer<typeof reportBarberRowSchema>;

export const customReportSchema = record("CustomReport", {
  start_date: text(),
  end_date: text(),
  filter_user_name: nullable(text()),
  revenue: number,
  commission: number,
  tips: number,
  shop: number,
  withdrawals: number,
  barber_breakdown: list(reportBarberRowSchema),
});
export type CustomReport = Infer<typeof customReportSchema>;

export const backupResultSchema = record("BackupResult", {
  success: boolean,
  filename: text(),
  filepath: text(),
  online_synced: boolean,
  provider: text(),
  timestamp: text(),
  error_msg: nullable(text()),
});
export type BackupResult = Infer<typeof backupResultSchema>;

export const lastAutomaticBackupSchema = record("LastAutomaticBackup", {
  /** The run's local time, RFC 3339. */
  time: text(),
  /** The archive was written in the program's backups folder. */
  success: boolean,
  filepath: nullable(text()),
  size: nullable(integer),
  /** The copy in the chosen folder, when one was made. */
  copy_path: nullable(text()),
  /** Why the run, or its copy, failed. */
  failure: nullable(text()),
});
export type LastAutomaticBackup = Infer<typeof lastAutomaticBackupSchema>;

export type ArchivePlace = "local" | "folder";

export const automaticArchiveSchema = record("AutomaticArchive", {
  filename: text(),
  filepath: text(),
  place: text<ArchivePlace>(),
  time: text(),
  size: integer,
});
export type AutomaticArchive = Infer<typeof automaticArchiveSchema>;

export const automaticBackupSchema = record("AutomaticBackup", {
  /** The folder chosen for a second copy of each archive. */
  folder: nullable(text()),
  running: boolean,
  last_run: nullable(lastAutomaticBackupSchema),
  local_count: integer,
  /** Null when no folder is chosen or it cannot be read. */
  folder_count: nullable(integer),
  /** Newest first. */
  archives: list(automaticArchiveSchema),
});
export type AutomaticBackup = Infer<typeof automaticBackupSchema>;
