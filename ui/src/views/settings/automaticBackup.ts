// The automatic backup panel's rules: how a run, a size, a place and the counts read.
import { errorText } from "../../common/errors";
import { formatDateBR, formatTimeBR } from "../../common/dates";
import type { AutomaticArchive, AutomaticBackup } from "../../common/api";

/** While a run goes on, the panel asks again this often, so it shows the run's end by itself. */
export const RUNNING_POLL_MS = 2000;

export const NEVER_RAN = "Nenhum backup automático foi feito ainda.";
export const RUN_IN_PROGRESS = "Backup em andamento...";
export const LOAD_FAILED = "Não foi possível carregar os backups automáticos.";

/** A run's local time as the shop reads it: "18/06/2025 20:00". */
export function formatRunTime(stamp: string): string {
  return `${formatDateBR(stamp)} ${formatTimeBR(stamp)}`.trim();
}

const UNITS = ["KB", "MB", "GB"];

/** A file size in pt-BR: "512 bytes", "1,5 KB", "12,3 MB". */
export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} bytes`;
  let value = bytes / 1024;
  let unit = 0;
  // Compared as shown (one decimal), so that 1023.96 KB reads "1 MB", not "1.024 KB".
  while (Math.round(value * 10) >= 1024 * 10 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${value.toLocaleString("pt-BR", { maximumFractionDigits: 1 })} ${UNITS[unit]}`;
}

/** Where a kept archive lies, in the list. */
export function placeLabel(place: AutomaticArchive["place"]): string {
  return place === "local" ? "Neste computador" : "Pasta escolhida";
}

function archives(count: number): string {
  return count === 1 ? "1 cópia" : `${count} cópias`;
}

/** "3 cópias neste computador · 2 cópias na pasta escolhida" (the folder's part only once one is chosen). */
export function keptCounts(backup: AutomaticBackup): string {
  const local = `${archives(backup.local_count)} neste computador`;
  if (backup.folder === null) return local;
  const folder = backup.folder_count === null ? "pasta escolhida indisponível" : `${archives(backup.folder_count)} na pasta escolhida`;
  return `${local} · ${folder}`;
}

/** The last run's first line: when it ran and, for an archive written, its size. */
export function lastRunSummary(backup: AutomaticBackup): string {
  const last = backup.last_run;
  if (last === null) return NEVER_RAN;
  const when = formatRunTime(last.time);
  return last.size === null ? when : `${when} · ${formatSize(last.size)}`;
}

export function runFailed(error: unknown): string {
  return `Falha ao fazer o backup: ${errorText(error, "Erro desconhecido.")}`;
}
