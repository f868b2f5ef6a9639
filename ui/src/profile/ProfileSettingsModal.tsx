import { useRef, useState, type ChangeEvent, type FormEvent } from "react";
import { Camera, Check, Key, Link, Upload, User as UserIcon } from "lucide-react";
import { GroupCaption, Label, TextInput } from "../common/Field";
import Avatar from "../common/avatar/Avatar";
import { acceptAvatarLink, AVATAR_PRESETS, DEFAULT_AVATAR_ID } from "../common/avatar/avatars";
import { cropAvatarFile } from "../common/avatar/crop";
import { ModalCloseButton, ModalForm } from "../common/ModalForm";
import { PinField, type PinInputProps } from "../common/PinInput";
import { isAdmin } from "../common/roles";
import { loginByPin, updateUser, type User } from "../common/api";
import { useFormSubmit } from "../common/useFormSubmit";
import { useToast } from "../common/toast/ToastProvider";
import { checkProfileSettings, profileUpdateArgs } from "./profileSettings";
import { GoldButton } from "../common/GoldButton";

type AvatarTab = "presets" | "upload" | "url";

interface ProfileSettingsModalProps {
  currentUser: User;
  onClose: () => void;
  onUpdateSuccess: (user: User) => void;
}

const TABS: { key: AvatarTab; label: string }[] = [
  { key: "presets", label: "Galeria Vintage" },
  { key: "upload", label: "Enviar Foto" },
  { key: "url", label: "Link URL" },
];

export default function ProfileSettingsModal({ currentUser, onClose, onUpdateSuccess }: ProfileSettingsModalProps) {
  const toast = useToast();
  const [name, setName] = useState(currentUser.name);
  const [avatar, setAvatar] = useState(currentUser.avatar_url || DEFAULT_AVATAR_ID);
  const [currentPin, setCurrentPin] = useState("");
  const [pin, setPin] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [tab, setTab] = useState<AvatarTab>("presets");
  const [link, setLink] = useState("");
  const saving = useFormSubmit("Erro ao atualizar dados do perfil.");
  const fileInput = useRef<HTMLInputElement>(null);

  function chooseFile() {
    fileInput.current?.click();
  }

  async function fileChosen(event: ChangeEvent<HTMLInputElement>) {
    const file = event.target.files?.[0];
    event.target.value = "";
    if (!file) return;
    if (!file.type.startsWith("image/")) {
      toast.error("Por favor, selecione um arquivo de imagem válido.");
      return;
    }
    try {
      setAvatar(await cropAvatarFile(file));
    } catch {
      toast.error("Erro ao carregar imagem selecionada.");
    }
  }

  function applyLink() {
    const result = acceptAvatarLink(link);
    if (result.kind === "empty") return;
    if (result.kind === "invalid") {
      toast.error("Informe uma URL de imagem válida (iniciando com http:// ou https://)");
      return;
    }
    setAvatar(result.url);
  }

  function save(event: FormEvent) {
    event.preventDefault();
    const problem = checkProfileSettings(name, pin, confirmation);
    if (problem) {
      toast.error(problem);
      return;
    }
    void saving.submit(
      async () => {
        // A new PIN only from whoever knows the current one, checked and counted as a login is.
        if (pin !== "") {
          try {
            await loginByPin({ userId: currentUser.id, pin: currentPin });
          } catch (error) {
            setCurrentPin("");
            throw error;
          }
        }
        return updateUser(profileUpdateArgs(currentUser, name, pin, avatar));
      },
      (updated) => {
        toast.success("Dados do perfil atualizados com sucesso!");
        onUpdateSuccess(updated);
        onClose();
      },
    );
  }

  const changingPin = pin !== "" || confirmation !== "";

  return (
    <ModalForm onSubmit={save} label="Configurações do Perfil" className="flex max-h-[92vh] max-w-xl flex-col overflow-hidden">
      <header className="flex items-center gap-3 border-b border-border px-6 py-4">
        <div className="flex h-10 w-10 shrink-0 items-center justify-center rounded-xl bg-primary/15 text-primary">
          <UserIcon size={18} />
        </div>
        <div className="min-w-0 flex-1">
          <h2 className="text-base font-bold text-white">Configurações do Perfil</h2>
          <p className="text-xs text-muted">Personalize sua foto de perfil, nome e PIN de acesso.</p>
        </div>
        <ModalCloseButton onClose={onClose} />
      </header>

      <div className="flex-1 space-y-6 overflow-y-auto px-6 py-5">
        <section>
          <h3 className="mb-3 text-xs font-semibold uppercase tracking-wider text-muted">Foto de Perfil</h3>
          <div className="flex gap-4">
            <div className="relative h-16 w-16 shrink-0">
              <Avatar value={avatar} alt="Preview" className="h-16 w-16 rounded-full border-2 border-primary/50" />
              <button
                type="button"
                title="Alterar Foto"
                onClick={chooseFile}
                className="absolute -bottom-1 -right-1 flex h-6 w-6 items-center justify-center rounded-full bg-primary text-background hover:bg-primary-dark"
              >
                <Camera size={12} />
              </button>
            </div>
            <div className="min-w-0 flex-1">
              <div className="mb-3 flex gap-1.5">
                {TABS.map((t) => (
                  <button
                    key={t.key}
                    type="button"
                    onClick={() => setTab(t.key)}
                    aria-pressed={tab === t.key}
                    className={`rounded-lg px-3 py-1.5 text-xs font-semibold transition-colors ${
                      tab === t.key ? "bg-primary text-background" : "bg-white/5 text-muted hover:text-white"
                    }`}
                  >
                    {t.label}
                  </button>
                ))}
              </div>

              {tab === "presets" && (
                <div className="flex gap-2 overflow-x-auto pb-1 pt-1">
                  {AVATAR_PRESETS.map((preset) => {
                    const chosen = preset.id === avatar;
                    return (
                      <button
                        key={preset.id}
                        type="button"
                        title={preset.label}
                        aria-pressed={chosen}
                        onClick={() => setAvatar(preset.id)}
                        className={`relative h-9 w-9 shrink-0 rounded-full border-2 transition-all ${
                          chosen ? "scale-110 border-primary" : "border-transparent opacity-60 hover:opacity-100"
                        }`}
                      >
                        <Avatar value={preset.id} alt={preset.label} className="h-full w-full rounded-full" />
                        {chosen && (
                          <span className="absolute -right-1 -top-1 flex h-4 w-4 items-center justify-center rounded-full bg-primary text-background">
                            <Check size={10} />
                          </span>
                        )}
                      </button>
                    );
                  })}
                </div>
              )}

              {tab === "upload" && (
                <button
                  type="button"
                  onClick={chooseFile}
                  className="flex w-full items-center justify-center gap-2 rounded-xl border-2 border-dashed border-border py-3 text-xs font-semibold text-muted hover:border-primary/50 hover:text-white"
                >
                  <Upload size={14} /> Selecionar foto do computador
                </button>
              )}

              {tab === "url" && (
                <div className="flex gap-2">
                  <div className="relative flex-1">
                    <Link size={14} className="absolute left-3 top-1/2 -translate-y-1/2 text-muted" />
                    <TextInput
                      type="text"
                      inputMode="url"
                      aria-label="Link URL"
                      value={link}
                      placeholder="https://exemplo.com/minha-foto.jpg"
                      onChange={(e) => setLink(e.target.value)}
                      className="pl-9"
                    />
                  </div>
                  <GoldButton
                    type="button"
                    onClick={applyLink}
                    size="small"
                    className="px-4"
                  >
                    Aplicar
                  </GoldButton>
                </div>
              )}
            </div>
          </div>
          <input ref={fileInput} type="file" accept="image/*" className="hidden" onChange={fileChosen} data-testid="avatar-file" />
        </section>

        <section className="grid grid-cols-2 gap-4">
          <div>
            <Label htmlFor="profile-name">
              Nome de Exibição
            </Label>
            <TextInput
              id="profile-name"
              type="text"
              required
              value={name}
              placeholder="Seu nome profissional"
              onChange={(e) => setName(e.target.value)}
            />
          </div>
          <div>
            <GroupCaption>Nível de Acesso</GroupCaption>
            <div className="rounded-xl border border-border bg-background/30 px-4 py-2.5 text-sm text-muted">
              {isAdmin(currentUser) ? "Administrador do Sistema" : "Profissional / Barbeiro"}
            </div>
          </div>
        </section>

        <section>
          <h3 className="mb-3 flex items-center gap-1.5 text-xs font-semibold uppercase tracking-wider text-muted">
            <Key size={13} /> Alterar PIN (Opcional)
          </h3>
          <div className="grid grid-cols-2 gap-4">
            <PinSetting id="profile-current-pin" label="PIN atual" required={changingPin} value={currentPin} onPinChange={setCurrentPin} />
            <PinSetting id="profile-pin" label="Novo PIN (4 a 6 dígitos)" cell="col-start-1" value={pin} onPinChange={setPin} />
            <PinSetting id="profile-pin-confirm" label="Confirmar Novo PIN" value={confirmation} onPinChange={setConfirmation} />
          </div>
        </section>
      </div>

      <footer className="flex justify-end gap-3 border-t border-border px-6 py-4">
        <button
          type="button"
          onClick={onClose}
          className="rounded-xl px-4 py-2.5 text-sm font-semibold text-muted hover:bg-white/5 hover:text-white"
        >
          Cancelar
        </button>
        <GoldButton
          type="submit"
          disabled={saving.busy}
          className="px-5 py-2.5"
        >
          {saving.busy ? "Salvando..." : "Salvar Alterações"}
        </GoldButton>
      </footer>
    </ModalForm>
  );
}

/** One of the PIN section's fields under its caption, the digits centred and spaced out; `cell` places it in the grid. */
function PinSetting({ id, label, cell, ...field }: Omit<PinInputProps, "id" | "className" | "placeholder"> & { id: string; label: string; cell?: string }) {
  return (
    <div className={cell}>
      <Label htmlFor={id}>{label}</Label>
      <PinField {...field} id={id} placeholder="••••" className="text-center font-mono tracking-[0.4em]" />
    </div>
  );
}
