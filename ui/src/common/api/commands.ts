// The host's commands as the page calls them: one function per command, with the keys and kinds
// of its arguments and the shape of its reply declared beside it. Nothing else on the page names
// a command.
import { invoke } from "../../bridge/core";
import {
  appointmentSchema,
  automaticBackupSchema,
  backupResultSchema,
  cashDebitSchema,
  clientProfileSchema,
  clientSchema,
  commissionSummarySchema,
  customReportSchema,
  dashboardMetricsSchema,
  serviceSchema,
  userSchema,
  visitSchema,
} from "./records";
import { bytes, integer, list, nothing, nullable, number, pair, text, type Infer, type Schema } from "./schema";

type Fields = Record<string, Schema<unknown>>;

/** The keys whose kind takes null are optional: the host reads an absent key as null. */
type OptionalKeys<F extends Fields> = { [K in keyof F]: null extends Infer<F[K]> ? K : never }[keyof F];
export type ArgsOf<F extends Fields> = { [K in Exclude<keyof F, OptionalKeys<F>>]: Infer<F[K]> } & {
  [K in OptionalKeys<F>]?: Infer<F[K]>;
};

/** A command's function, carrying its name and declarations for the contract test. */
export type Command<N extends string, F extends Fields, R> = (keyof F extends never ? () => Promise<R> : (args: ArgsOf<F>) => Promise<R>) & {
  readonly command: N;
  readonly args: F;
  readonly reply: Schema<R>;
};

/** Resolves with the command's reply; rejects with its error text. The arguments cross as given. */
function command<N extends string, F extends Fields, R>(name: N, args: F, reply: Schema<R>): Command<N, F, R> {
  const call = (values?: ArgsOf<F>) => invoke<R>(name, values);
  return Object.assign(call, { command: name, args, reply }) as Command<N, F, R>;
}

/** The arguments of a command's function, e.g. `Args<typeof createVisit>`. */
export type Args<C extends (...args: never[]) => unknown> = Parameters<C>[0];

export type TransactionType = "entry" | "withdrawal";
export type PaymentMethod = "pix" | "cash" | "credit" | "debit";

// ---- profiles ----------------------------------------------------------------------------------

export const getUsers = command("get_users", {}, list(userSchema));

export const createUser = command(
  "create_user",
  { name: text(), pin: text(), role: text(), avatarUrl: nullable(text()) },
  userSchema,
);

/**
 * A profile made at the login screen: the owner while no administrator exists; after that a
 * professional, made only with an administrator's PIN (counted as that administrator's login).
 */
export const createUserAtLogin = command(
  "create_user_at_login",
  { name: text(), pin: text(), adminPin: nullable(text()) },
  userSchema,
);

export const loginByPin = command("login_by_pin", { userId: text(), pin: text() }, userSchema);

export const updateUser = command(
  "update_user",
  {
    id: text(),
    name: text(),
    pin: nullable(text()),
    role: text(),
    avatarUrl: nullable(text()),
    showInAgenda: nullable(integer),
  },
  userSchema,
);

export const deleteUser = command("delete_user", { id: text() }, nothing);

/** `serviceCommissions` is the JSON text of the profile's commission overrides. */
export const updateUserCommissions = command("update_user_commissions", { id: text(), serviceCommissions: text() }, nothing);

// ---- clients, visits, photos -------------------------------------------------------------------

export const getClients = command("get_clients", {}, list(clientSchema));

export const createClient = command(
  "create_client",
  { name: text(), phone: text(), birthday: nullable(text()), notes: nullable(text()) },
  clientSchema,
);

export const getClientProfile = command("get_client_profile", { clientId: text() }, clientProfileSchema);

export const createVisit = command(
  "create_visit",
  {
    clientId: text(),
    userId: text(),
    services: list(text()),
    totalAmount: number,
    paymentMethod: text<PaymentMethod>(),
    notes: nullable(text()),
    tipAmount: number,
    commissionAmount: number,
    servicesDetailed: text(),
    /** The appointment this visit finishes: completed in the same transaction, refused when already completed. */
    appointmentId: nullable(text()),
  },
  visitSchema,
);

/** Replies with the saved photo's id. */
export const processAndSavePhoto = command(
  "process_and_save_photo",
  {
    clientId: text(),
    visitId: text(),
    imageBytes: bytes,
    styleName: nullable(text()),
    toolsUsed: nullable(text()),
    productsUsed: nullable(text()),
  },
  text(),
);

// ---- services ----------------------------------------------------------------------------------

export const getServices = command("get_services", {}, list(serviceSchema));

export const createService = command(
  "create_service",
  { name: text(), price: number, commissionRate: number, duration: integer },
  serviceSchema,
);

export const updateService = command(
  "update_service",
  { id: text(), name: text(), price: number, commissionRate: number, duration: integer },
  serviceSchema,
);

export const deleteService = command("delete_service", { id: text() }, nothing);

// ---- agenda ------------------------------------------------------------------------------------

export const getAppointments = command("get_appointments", {}, list(appointmentSchema));

export const createAppointment = command(
  "create_appointment",
  { clientId: text(), userId: text(), serviceId: text(), startTime: text(), duration: integer, notes: nullable(text()) },
  appointmentSchema,
);

export const deleteAppointment = command("delete_appointment", { id: text() }, nothing);

export const completeAppointment = command("complete_appointment", { id: text() }, nothing);

/** Replies with the opening and closing times, "HH:MM". */
export const getBusinessHours = command("get_business_hours", {}, pair(text(), text()));

export const saveBusinessHours = command("save_business_hours", { opening: text(), closing: text() }, nothing);

// ---- cash --------------------------------------------------------------------------------------

/** Replies with the open register's id, or null when none is open. */
export const getCashStatus = command("get_cash_status", {}, nullable(text()));

/** Replies with the new register's id. */
export const openCashRegister = command("open_cash_register", { openedBy: text(), initialAmount: number }, text());

/** Replies with the final balance. */
export const closeCashRegister = command("close_cash_register", { closedBy: text() }, number);

export const createCashTransaction = command(
  "create_cash_transaction",
  {
    registerId: text(),
    transactionType: text<TransactionType>(),
    amount: number,
    description: text(),
    userId: nullable(text()),
  },
  nothing,
);

export const getCashDebits = command(
  "get_cash_debits",
  { filterUserId: nullable(text()), filterStatus: nullable(text()) },
  list(cashDebitSchema),
);

export const settleCashDebit = command("settle_cash_debit", { debitId: text(), settledBy: text() }, nothing);

// ---- figures -----------------------------------------------------------------------------------

export const getDashboardMetrics = command("get_dashboard_metrics", {}, dashboardMetricsSchema);

export const getCustomReport = command(
  "get_custom_report",
  { filterUserId: nullable(text()), startDate: text(), endDate: text() },
  customReportSchema,
);

export const getCommissionSummary = command("get_commission_summary", { filterUserId: nullable(text()) }, commissionSummarySchema);

// ---- backups -----------------------------------------------------------------------------------

export const performBackup = command("perform_backup", { backupType: text(), provider: text() }, backupResultSchema);

/** Replies with the path written. */
export const exportBackupToPath = command("export_backup_to_path", { targetPath: text() }, text());

/** Replies with the success text. */
export const importBackupFromPath = command("import_backup_from_path", { zipPath: text() }, text());

/** What the automatic backup panel shows: the chosen folder, the last run, the kept archives. */
export const getAutomaticBackup = command("get_automatic_backup", {}, automaticBackupSchema);

/** Keeps `folder` as the place of a second copy of each automatic archive. */
export const setAutomaticBackupFolder = command("set_automatic_backup_folder", { folder: text() }, nothing);

/** Runs an automatic backup now; replies what the panel shows once it has ended. */
export const runAutomaticBackup = command("run_automatic_backup", {}, automaticBackupSchema);
