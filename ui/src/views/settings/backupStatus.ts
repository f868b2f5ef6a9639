// The settings view's backup rules: the suggested archive name, the texts of the status column and
// the restore's warning.
import { errorText } from "../../common/errors";
import type { DialogFilter } from "../../common/fileDialogs";

export interface BackupStatus {
  loading: boolean;
  success: boolean;
  msg: string | null;
}

export const IDLE_STATUS: BackupStatus = Object.freeze({ loading: false, success: false, msg: null });

export const ZIP_FILTER: DialogFilter = { name: "Arquivos Zip", extensions: ["zip"] };

/** Wait between a successful restore and the page's reload, so the user can read the status. */
export const RELOAD_AFTER_RESTORE_MS = 2500;

export const RESTORE_CONFIRM =
  "PERIGO: Restaurar um backup substituirá completamente todos os seus dados atuais (clientes, serviços, histórico e fotos de cortes). Esta ação NÃO PODE ser desfeita.\n\nDeseja continuar mesmo assim?";

const UNKNOWN_ERROR = "Erro desconhecido.";

/** "backup_vendrask_" + the UTC date as YYYYMMDD + ".zip": the date in UTC, not the local one. */
export function suggestedExportName(now: Date): string {
  return `backup_vendrask_${now.toISOString().slice(0, 10).replace(/-/g, "")}.zip`;
}

export const EXPORT_RUNNING: BackupStatus = Object.freeze({
  loading: true,
  success: false,
  msg: "Gerando arquivo de backup compactado...",
});

export const RESTORE_RUNNING: BackupStatus = Object.freeze({
  loading: true,
  success: false,
  msg: "Restaurando banco de dados e arquivos de mídia...",
});

export function exportSucceeded(path: string): BackupStatus {
  return { loading: false, success: true, msg: `Backup exportado com sucesso!\nSalvo em: ${path}` };
}

export function exportFailed(error: unknown): BackupStatus {
  return { loading: false, success: false, msg: `Falha ao exportar backup: ${errorText(error, UNKNOWN_ERROR)}` };
}

export function restoreSucceeded(reply: string): BackupStatus {
  return { loading: false, success: true, msg: `${reply} O aplicativo será recarregado em instantes.` };
}

export function restoreFailed(error: unknown): BackupStatus {
  return { loading: false, success: false, msg: `Falha ao restaurar backup: ${errorText(error, UNKNOWN_ERROR)}` };
}

/** The status box's bold line; like its colour, it follows `success` alone once nothing runs. */
export function statusHeading(status: BackupStatus): string {
  if (status.loading) return "Processando...";
  return status.success ? "Exportado com Sucesso" : "Falha na Operação";
}
