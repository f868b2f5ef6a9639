import { Check, Scissors } from "lucide-react";
import Avatar from "../../avatar/Avatar";
import { COMPACT_FIELD_CLASS, LABEL_CLASS, SUBMIT_BUTTON_CLASS } from "../../common/fieldClasses";
import { ModalCloseButton, ModalForm, submitWith } from "../../common/ModalForm";
import { filterPinInput, PIN_MAX_LENGTH } from "../../common/pin";
import type { Service } from "../../common/types";
import { applyOverrideField, overrideFieldText } from "./commissionOverrides";
import { TEAM_AVATARS, type ProfileFields } from "./teamForm";
import SelectField from "../../common/SelectField";

interface ProfileFormModalProps {
  editing: boolean;
  fields: ProfileFields;
  services: Service[];
  busy: boolean;
  onChange: (change: (fields: ProfileFields) => ProfileFields) => void;
  onSubmit: () => void;
  onClose: () => void;
}

export default function ProfileFormModal({ editing, fields, services, busy, onChange, onSubmit, onClose }: ProfileFormModalProps) {
  const set = (patch: Partial<ProfileFields>) => onChange((current) => ({ ...current, ...patch }));
  // Administrators earn no commission here, but overrides already set stay in the form and are saved.
  const showOverrides = fields.role === "barber" && services.length > 0;

  return (
    <ModalForm
      label={editing ? "Editar Perfil" : "Novo Profissional"}
      dim="bg-black/75"
      onSubmit={submitWith(onSubmit)}
      className={`relative flex max-h-[92vh] flex-col overflow-y-auto p-6 ${showOverrides ? "max-w-[56rem]" : "max-w-[24rem]"}`}
    >
      <ModalCloseButton onClose={onClose} className="absolute right-4 top-4" />
      <h2 className="mb-5 pr-8 text-lg font-bold text-white">{editing ? "Editar Perfil" : "Novo Profissional"}</h2>

      <div className={showOverrides ? "grid grid-cols-2 gap-6" : ""}>
        <div className="space-y-4">
          <div>
            <label htmlFor="team-name" className={LABEL_CLASS}>
              Nome Completo
            </label>
            <input
              id="team-name"
              type="text"
              required
              value={fields.name}
              placeholder="Ex: Lumo Varest"
              onChange={(e) => set({ name: e.target.value })}
              className={COMPACT_FIELD_CLASS}
            />
          </div>
          <div>
            <label htmlFor="team-pin" className={LABEL_CLASS}>
              PIN de Acesso (4-6 dígitos)
            </label>
            <input
              id="team-pin"
              type="password"
              inputMode="numeric"
              maxLength={PIN_MAX_LENGTH}
              required={!editing}
              value={fields.pin}
              placeholder={editing ? "Deixe em branco para manter" : "Ex: 1234"}
              onChange={(e) => set({ pin: filterPinInput(e.target.value) })}
              className={`${COMPACT_FIELD_CLASS} font-mono tracking-widest`}
            />
          </div>
          <div>
            <label htmlFor="team-role" className={LABEL_CLASS}>
              Nível de Permissão
            </label>
            <SelectField id="team-role" value={fields.role} onChange={(e) => set({ role: e.target.value })} className={COMPACT_FIELD_CLASS}>
              <option value="barber">Barbeiro</option>
              <option value="admin">Administrador / Dono</option>
            </SelectField>
          </div>
          <div>
            <span className={LABEL_CLASS}>Avatar Pré-definido</span>
            <div className="grid grid-cols-4 gap-2" role="group" aria-label="Avatar Pré-definido">
              {TEAM_AVATARS.map((preset) => {
                const chosen = fields.avatar === preset.id;
                return (
                  <button
                    key={preset.id}
                    type="button"
                    aria-pressed={chosen}
                    onClick={() => set({ avatar: preset.id })}
                    className={`flex flex-col items-center gap-1 rounded-xl border p-2 text-[10px] font-semibold transition-colors ${
                      chosen ? "border-primary bg-primary/10 text-white" : "border-border text-muted hover:text-white"
                    }`}
                  >
                    <span className="relative">
                      <Avatar value={preset.id} alt="" className="h-9 w-9 rounded-full" />
                      {chosen && (
                        <span className="absolute -right-1 -top-1 flex h-4 w-4 items-center justify-center rounded-full bg-primary text-background">
                          <Check size={10} />
                        </span>
                      )}
                    </span>
                    <span className="w-full truncate text-center">{preset.label}</span>
                  </button>
                );
              })}
            </div>
          </div>
          <label htmlFor="show-in-agenda" className="flex cursor-pointer items-center gap-2.5 text-sm text-white">
            <input
              id="show-in-agenda"
              type="checkbox"
              checked={fields.showInAgenda}
              onChange={(e) => set({ showInAgenda: e.target.checked })}
              className="h-4 w-4 accent-[#C5A880]"
            />
            Exibir profissional na Agenda
          </label>
        </div>

        {showOverrides && (
          <div>
            <span className={LABEL_CLASS}>Comissões Customizadas (%)</span>
            <div className="max-h-[220px] overflow-y-auto rounded-xl border border-border bg-background/40 p-3" data-testid="overrides-panel">
              <div className="grid grid-cols-[1fr_auto] items-center gap-x-3 gap-y-2">
                {services.map((service) => (
                  <OverrideLine
                    key={service.id}
                    service={service}
                    value={overrideFieldText(fields.overrides, service.id)}
                    onChange={(text) => onChange((current) => ({ ...current, overrides: applyOverrideField(current.overrides, service.id, text) }))}
                  />
                ))}
              </div>
            </div>
          </div>
        )}
      </div>

      <button type="submit" disabled={busy} className={`mt-6 ${SUBMIT_BUTTON_CLASS}`}>
        Salvar Perfil
      </button>
    </ModalForm>
  );
}

function OverrideLine({ service, value, onChange }: { service: Service; value: string; onChange: (text: string) => void }) {
  const id = `override-${service.id}`;
  return (
    <>
      <label htmlFor={id} className="flex min-w-0 items-center gap-2 text-xs text-white">
        <Scissors size={12} className="shrink-0 text-primary" />
        <span className="truncate">{service.name}</span>
      </label>
      <span className="flex items-center gap-1.5 text-xs text-muted">
        <input
          id={id}
          type="number"
          step="any"
          value={value}
          placeholder={String(service.commission_rate)}
          onChange={(e) => onChange(e.target.value)}
          className="w-20 rounded-lg border border-border bg-background/60 px-2 py-1.5 text-right text-sm text-white placeholder:text-muted/50 focus:border-primary focus:outline-none [appearance:textfield] [&::-webkit-inner-spin-button]:appearance-none [&::-webkit-outer-spin-button]:appearance-none"
        />
        %
      </span>
    </>
  );
}
