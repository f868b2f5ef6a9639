import { useEffect, useState, type FormEvent } from "react";
import { Clock, Download, HardDrive, TriangleAlert, Upload } from "lucide-react";
import { exportBackupToPath, getBusinessHours, saveBusinessHours } from "../../common/api";
import { Label, TextInput } from "../../common/Field";
import { openFileDialog, saveFileDialog } from "../../common/fileDialogs";
import { useFormSubmit } from "../../common/useFormSubmit";
import { useToast } from "../../common/toast/ToastProvider";
import {
  EXPORT_RUNNING,
  exportFailed,
  exportSucceeded,
  IDLE_STATUS,
  RESTORE_CONFIRM,
  restoreFailed,
  suggestedExportName,
  ZIP_FILTER,
  type BackupStatus,
} from "./backupStatus";
import { businessHoursProblem } from "./businessHours";
import { Form } from "../../common/Form";
import { GoldButton } from "../../common/GoldButton";
import AutomaticBackupPanel from "./AutomaticBackupPanel";
import { BackupStatusBox } from "./BackupStatusBox";
import { restoreArchive } from "./restoreArchive";

/** Manual backup (export and restore through the native dialogs), automatic backups, business hours, and the notice. */
export default function SettingsView() {
  const toast = useToast();
  const [opening, setOpening] = useState("08:00");
  const [closing, setClosing] = useState("19:00");
  const [hoursLoading, setHoursLoading] = useState(true);
  const [status, setStatus] = useState<BackupStatus>(IDLE_STATUS);
  const savingHours = useFormSubmit("Erro ao salvar horários.");

  useEffect(() => {
    let shown = true;
    getBusinessHours()
      .then(
        ([open, close]) => {
          if (!shown) return;
          setOpening(open);
          setClosing(close);
        },
        (error) => {
          console.error("Erro ao carregar horários:", error);
          if (shown) toast.error("Erro ao carregar horários de funcionamento.");
        },
      )
      .finally(() => {
        if (shown) setHoursLoading(false);
      });
    return () => {
      shown = false;
    };
  }, [toast]);

  function saveHours(event: FormEvent) {
    event.preventDefault();
    const problem = businessHoursProblem(opening, closing);
    if (problem) {
      toast.error(problem);
      return;
    }
    void savingHours.submit(
      () => saveBusinessHours({ opening, closing }),
      () => toast.success("Configurações de horários salvas com sucesso!"),
    );
  }

  async function exportBackup() {
    try {
      const path = await saveFileDialog({ filters: [ZIP_FILTER], defaultPath: suggestedExportName(new Date()) });
      if (!path) return;
      setStatus(EXPORT_RUNNING);
      const savedAt = await exportBackupToPath({ targetPath: path });
      setStatus(exportSucceeded(savedAt));
    } catch (error) {
      setStatus(exportFailed(error));
    }
  }

  async function importBackup() {
    if (!window.confirm(RESTORE_CONFIRM)) return;
    let path: string | null;
    try {
      path = await openFileDialog({ filters: [ZIP_FILTER], multiple: false });
    } catch (error) {
      setStatus(restoreFailed(error));
      return;
    }
    if (path) await restoreArchive(path, setStatus);
  }

  return (
    <div className="h-full overflow-y-auto p-8 animate-fade-in" data-view="settings">
      <header className="mb-8">
        <h1 className="text-3xl font-bold text-white">Configurações &amp; Sincronização</h1>
        <p className="mt-1 text-sm text-muted">
          Gerencie a segurança dos seus dados locais e configure opções de sincronização.
        </p>
      </header>

      <div className="space-y-6">
        <section
          aria-labelledby="backup-heading"
          className="glass-panel grid grid-cols-1 gap-8 rounded-2xl p-6 md:grid-cols-[1.2fr_0.8fr]"
        >
          <div>
            <h2 id="backup-heading" className="flex items-center gap-2 text-lg font-bold text-white">
              <HardDrive size={20} className="shrink-0 text-primary" />
              Backup Manual (Altamente Seguro &amp; Offline)
            </h2>
            <p className="mt-3 text-sm leading-relaxed text-muted">
              Exporte todos os seus dados (banco de dados e fotos de cortes) em um arquivo zip compactado para salvar onde
              preferir: pendrive, HD externo ou pasta de sincronização do Dropbox/iCloud/OneDrive no seu PC.
            </p>
            <div className="mt-6 flex flex-wrap gap-3">
              <GoldButton
                type="button"
                onClick={() => void exportBackup()}
                disabled={status.loading}
                glow
                faintWhenDisabled
                className="flex items-center gap-2 px-5 py-2.5"
              >
                <Download size={16} />
                Exportar Backup (.zip)
              </GoldButton>
              <button
                type="button"
                onClick={() => void importBackup()}
                disabled={status.loading}
                className="flex items-center gap-2 rounded-xl border border-primary/60 px-5 py-2.5 text-sm font-bold text-primary transition-colors hover:bg-primary/10 disabled:cursor-not-allowed disabled:opacity-50"
              >
                <Upload size={16} />
                Importar Backup (.zip)
              </button>
            </div>
          </div>

          <div className="min-w-0">
            <h3 className="mb-3 text-xs font-semibold uppercase tracking-wider text-muted">Status do Backup Local</h3>
            {status.msg !== null ? (
              <BackupStatusBox status={status} />
            ) : (
              <p className="text-sm text-muted">Nenhuma operação local realizada nesta sessão.</p>
            )}
          </div>
        </section>

        <AutomaticBackupPanel />

        <section aria-labelledby="hours-heading" className="glass-panel rounded-2xl p-6">
          <h2 id="hours-heading" className="flex items-center gap-2 text-lg font-bold text-white">
            <Clock size={20} className="shrink-0 text-primary" />
            Horário de Funcionamento da Barbearia
          </h2>
          <p className="mt-3 text-sm leading-relaxed text-muted">
            Configure o intervalo de funcionamento diário da barbearia. Estes limites serão usados para renderizar os
            blocos de agendamento de 15 em 15 minutos na tela da **Agenda**.
          </p>
          {hoursLoading ? (
            <p className="mt-5 text-sm text-muted">Carregando horários...</p>
          ) : (
            <Form onSubmit={saveHours} className="mt-5 flex flex-wrap items-end gap-4">
              <div className="grid flex-1 grid-cols-2 gap-4 sm:max-w-md">
                <div>
                  <Label look="caps" htmlFor="opening-time">
                    Hora de Abertura
                  </Label>
                  <TextInput
                    id="opening-time"
                    type="time"
                    required
                    value={opening}
                    onChange={(e) => setOpening(e.target.value)}
                    className="[color-scheme:dark]"
                  />
                </div>
                <div>
                  <Label look="caps" htmlFor="closing-time">
                    Hora de Fechamento
                  </Label>
                  <TextInput
                    id="closing-time"
                    type="time"
                    required
                    value={closing}
                    onChange={(e) => setClosing(e.target.value)}
                    className="[color-scheme:dark]"
                  />
                </div>
              </div>
              <GoldButton
                type="submit"
                disabled={savingHours.busy}
                className="px-5 py-2.5"
              >
                Salvar Horários
              </GoldButton>
            </Form>
          )}
        </section>

        <section
          aria-labelledby="notice-heading"
          className="rounded-2xl border border-amber-500/30 bg-amber-950/20 p-6 text-sm leading-relaxed text-amber-100/80"
        >
          <h2 id="notice-heading" className="mb-3 flex items-center gap-2 text-base font-bold text-amber-300">
            <TriangleAlert size={18} className="shrink-0" />
            Termo de Responsabilidade sobre Guarda, Backup e Descarte de Dados
          </h2>
          <p>
            O <strong>Quirovana</strong> é um software de gestão que funciona de forma{" "}
            <strong>100% local e offline</strong>. Todos os dados cadastrados (clientes, comissões de barbeiros, histórico
            financeiro e fotos de cortes) são armazenados <strong>exclusivamente</strong> no disco rígido do computador em
            que o sistema está instalado.
          </p>
          <p className="mt-3">Por esse motivo, o proprietário assume total e exclusiva responsabilidade sobre:</p>
          <ul className="mt-2 list-disc space-y-2 pl-5">
            <li>
              <strong>Guarda e Segurança:</strong> Proteger o computador físico contra acessos não autorizados, vírus, danos
              de hardware ou furto/roubo que possam apagar ou corromper os dados locais.
            </li>
            <li>
              <strong>Rotina de Backups:</strong> Realizar cópias de segurança (backups) periódicas exportando o arquivo{" "}
              <code className="rounded bg-black/30 px-1 py-0.5 font-mono text-xs">.zip</code> acima e salvando-o em um local
              externo seguro (como pendrives, HDs externos ou pastas de sincronização na nuvem). Em caso de falha no
              computador, <strong>não temos acesso a qualquer servidor em nuvem para recuperar as suas informações</strong>.
            </li>
            <li>
              <strong>Descarte e Privacidade:</strong> Em caso de troca ou descarte do computador, apagar permanentemente o
              banco de dados do sistema para assegurar a privacidade dos seus dados e dos seus clientes.
            </li>
          </ul>
        </section>
      </div>
    </div>
  );
}
