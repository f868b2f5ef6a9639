import { useCallback, useEffect, useRef, useState } from "react";
import { FolderOpen, History, LoaderCircle, RefreshCw, RotateCcw } from "lucide-react";
import { getAutomaticBackup, runAutomaticBackup, setAutomaticBackupFolder, type AutomaticArchive, type AutomaticBackup } from "../../common/api";
import { errorText } from "../../common/errors";
import { chooseFolderDialog } from "../../common/fileDialogs";
import { useToast } from "../../common/toast/ToastProvider";
import { GoldButton } from "../../common/GoldButton";
import {
  formatRunTime,
  formatSize,
  keptCounts,
  lastRunSummary,
  LOAD_FAILED,
  placeLabel,
  RUN_IN_PROGRESS,
  runFailed,
  RUNNING_POLL_MS,
} from "./automaticBackup";
import { IDLE_STATUS, RESTORE_CONFIRM, type BackupStatus } from "./backupStatus";
import { BackupStatusBox } from "./BackupStatusBox";
import { restoreArchive } from "./restoreArchive";

/** The folder chooser's caption: without one the window shows the program's file name. */
const FOLDER_CHOOSER_TITLE = "Escolher a pasta da segunda cópia";

const CAPTION = "mb-2 text-xs font-semibold uppercase tracking-wider text-muted";
const OUTLINED =
  "flex items-center gap-2 rounded-xl border border-primary/60 px-4 py-2 text-sm font-bold text-primary transition-colors hover:bg-primary/10 disabled:cursor-not-allowed disabled:opacity-50";

/** The automatic backups: the folder of the second copy, the last run, a run on demand and the kept archives. */
export default function AutomaticBackupPanel() {
  const toast = useToast();
  const [backup, setBackup] = useState<AutomaticBackup | null>(null);
  const [failedToLoad, setFailedToLoad] = useState(false);
  const [backingUp, setBackingUp] = useState(false);
  const [status, setStatus] = useState<BackupStatus>(IDLE_STATUS);
  const shown = useRef(true);

  const showLoaded = useCallback((found: AutomaticBackup) => {
    if (shown.current) setBackup(found);
  }, []);
  const showLoadFailure = useCallback((error: unknown) => {
    console.error("Erro ao carregar os backups automáticos:", error);
    if (shown.current) setFailedToLoad(true);
  }, []);
  const load = useCallback(() => getAutomaticBackup().then(showLoaded, showLoadFailure), [showLoaded, showLoadFailure]);

  useEffect(() => {
    shown.current = true;
    getAutomaticBackup().then(showLoaded, showLoadFailure);
    return () => {
      shown.current = false;
    };
  }, [showLoaded, showLoadFailure]);

  // A run started elsewhere (the start of the program, a closing) ends while the panel is open.
  const runGoingOn = backup?.running === true;
  useEffect(() => {
    if (!runGoingOn) return;
    const timer = setTimeout(() => void load(), RUNNING_POLL_MS);
    return () => clearTimeout(timer);
  }, [runGoingOn, backup, load]);

  async function chooseFolder() {
    try {
      const title = FOLDER_CHOOSER_TITLE;
      const folder = await chooseFolderDialog(backup?.folder ? { title, defaultPath: backup.folder } : { title });
      if (!folder) return;
      await setAutomaticBackupFolder({ folder });
      await load();
    } catch (error) {
      toast.error(errorText(error, "Erro ao escolher a pasta de backup."));
    }
  }

  async function backUpNow() {
    setBackingUp(true);
    try {
      const after = await runAutomaticBackup();
      if (shown.current) setBackup(after);
    } catch (error) {
      toast.error(runFailed(error));
    } finally {
      if (shown.current) setBackingUp(false);
    }
  }

  async function restore(archive: AutomaticArchive) {
    if (!window.confirm(RESTORE_CONFIRM)) return;
    await restoreArchive(archive.filepath, setStatus);
  }

  const last = backup?.last_run ?? null;
  const running = backingUp || runGoingOn;

  return (
    <section aria-labelledby="automatic-backup-heading" data-panel="automatic-backup" className="glass-panel rounded-2xl p-6">
      <h2 id="automatic-backup-heading" className="flex items-center gap-2 text-lg font-bold text-white">
        <History size={20} className="shrink-0 text-primary" />
        Backup Automático
      </h2>
      <p className="mt-3 text-sm leading-relaxed text-muted">
        Uma cópia de segurança é feita ao abrir o programa, quando a última tem mais de 24 horas, e a cada fechamento de
        caixa. As cópias antigas são apagadas aos poucos: ficam todas as dos últimos 7 dias, uma por semana das últimas 8
        semanas e uma por mês dos últimos 12 meses.
      </p>

      <div className="mt-6 grid grid-cols-1 gap-8 md:grid-cols-[1.2fr_0.8fr]">
        <div className="min-w-0">
          <h3 className={CAPTION}>Segunda cópia</h3>
          {backup?.folder ? (
            <p data-folder className="font-mono text-sm text-white [overflow-wrap:anywhere]">
              {backup.folder}
            </p>
          ) : (
            <p className="text-sm text-muted">
              Nenhuma pasta escolhida. Escolha um pendrive, um HD externo ou a pasta de um programa de sincronização
              (Dropbox, Google Drive, OneDrive).
            </p>
          )}
          <div className="mt-4 flex flex-wrap gap-3">
            <button type="button" onClick={() => void chooseFolder()} disabled={backup === null} className={OUTLINED}>
              <FolderOpen size={16} />
              Escolher pasta
            </button>
            <GoldButton
              type="button"
              onClick={() => void backUpNow()}
              disabled={backup === null || running}
              glow
              faintWhenDisabled
              className="flex items-center gap-2 px-4 py-2"
            >
              <RefreshCw size={16} className={running ? "animate-spin" : ""} />
              Fazer backup agora
            </GoldButton>
          </div>
        </div>

        <div className="min-w-0" data-last-run>
          <h3 className={CAPTION}>Último backup automático</h3>
          {backup === null ? (
            <p className="text-sm text-muted">{failedToLoad ? LOAD_FAILED : "Carregando..."}</p>
          ) : (
            <div className="space-y-1 text-sm">
              {running && (
                <p className="flex items-center gap-2 font-semibold text-primary">
                  <LoaderCircle size={14} className="shrink-0 animate-spin" />
                  {RUN_IN_PROGRESS}
                </p>
              )}
              <p className="text-white">{lastRunSummary(backup)}</p>
              {last?.filepath && <p className="text-xs text-muted [overflow-wrap:anywhere]">Salvo em: {last.filepath}</p>}
              {last?.copy_path && <p className="text-xs text-muted [overflow-wrap:anywhere]">Cópia em: {last.copy_path}</p>}
              {last?.failure && (
                <p data-failure className="text-xs text-red-300 [overflow-wrap:anywhere]">
                  Falha: {last.failure}
                </p>
              )}
              <p className="pt-2 text-xs text-muted">Guardadas: {keptCounts(backup)}</p>
            </div>
          )}
        </div>
      </div>

      {backup !== null && (
        <div className="mt-6">
          <h3 className={CAPTION}>Backups guardados</h3>
          {backup.archives.length === 0 ? (
            <p className="text-sm text-muted">Nenhum backup automático guardado.</p>
          ) : (
            <ul data-archives className="max-h-72 divide-y divide-border overflow-y-auto rounded-xl border border-border">
              {backup.archives.map((archive) => (
                <li key={`${archive.place} ${archive.filepath}`} className="flex items-center gap-4 px-4 py-2 text-sm">
                  <span className="w-36 shrink-0 text-white">{formatRunTime(archive.time)}</span>
                  <span className="w-20 shrink-0 text-right text-muted">{formatSize(archive.size)}</span>
                  <span className="min-w-0 flex-1 truncate text-muted" title={archive.filepath}>
                    {placeLabel(archive.place)}
                  </span>
                  <button
                    type="button"
                    onClick={() => void restore(archive)}
                    disabled={status.loading}
                    aria-label={`Restaurar o backup de ${formatRunTime(archive.time)} (${placeLabel(archive.place)})`}
                    className="flex shrink-0 items-center gap-1.5 rounded-lg border border-border px-3 py-1 text-xs font-semibold text-white transition-colors hover:border-primary hover:text-primary disabled:cursor-not-allowed disabled:opacity-50"
                  >
                    <RotateCcw size={12} />
                    Restaurar
                  </button>
                </li>
              ))}
            </ul>
          )}
          {status.msg !== null && (
            <div className="mt-4">
              <BackupStatusBox status={status} />
            </div>
          )}
        </div>
      )}
    </section>
  );
}
