import { Check, Scissors } from "lucide-react";
import Avatar from "../../common/avatar/Avatar";
import { GroupCaption, Label, Select, SubmitButton, TextInput } from "../../common/Field";
import { ModalCloseButton, ModalForm, submitWith } from "../../common/ModalForm";
import { PinField } from "../../common/PinInput";
import type { Service } from "../../common/api";
import { applyOverrideField, overrideFieldText } from "../../common/commissionOverrides";
import { TEAM_AVATARS, type ProfileFields } from "./teamForm";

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
            <Label htmlFor="team-name">
              Nome Completo
            </Label>
            <TextInput
              density="compact"
              id="team-name"
              type="text"
              required
              value={fields.name}
              placeholder="Ex: Lumo Varest"
              onChange={(e) => set({ name: e.target.value })}
            />
          </div>
          <div>
            <Label htmlFor="team-pin">
              PIN de Acesso (4-6 dígitos)
            </Label>
            <PinField
              density="compact"
              id="team-pin"
              required={!editing}
              value={fields.pin}
              placeholder={editing ? "Deixe em branco para manter" : "Ex: 1234"}
              onPinChange={(pin) => set({ pin })}
              className="font-mono tracking-widest"
            />
          </div>
          <div>
            <Label htmlFor="team-role">
              Nível de Permissão
            </Label>
            <Select density="compact" id="team-role" value={fields.role} onChange={(e) => set({ role: e.target.value })}>
              <option value="barber">Barbeiro</option>
              <option value="admin">Administrador / Dono</option>
            </Select>
          </div>
          <div>
            <GroupCaption>Avatar Pré-definido</GroupCaption>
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
            <GroupCaption>Comissões Customizadas (%)</GroupCaption>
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

      <SubmitButton busy={busy} className="mt-6">
        Salvar Perfil
      </SubmitButton>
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
