import { useState, type FormEvent } from "react";
import { Eye, EyeOff, Key, Lock, Scissors, Shield, User as UserIcon, UserPlus } from "lucide-react";
import { Label } from "../common/Field";
import { ModalCloseButton, ModalForm } from "../common/ModalForm";
import { PinInput } from "../common/PinInput";
import { createUserAtLogin, type User } from "../common/api";
import { useFormSubmit } from "../common/useFormSubmit";
import { useToast } from "../common/toast/ToastProvider";
import { checkNewProfile, newProfileTexts } from "./newProfile";
import { GoldButton } from "../common/GoldButton";

interface NewProfileModalProps {
  hasOwner: boolean;
  onClose: () => void;
  onSuccess: (user: User) => void;
}

export default function NewProfileModal({ hasOwner, onClose, onSuccess }: NewProfileModalProps) {
  const toast = useToast();
  const texts = newProfileTexts(hasOwner);
  const [name, setName] = useState("");
  const [pin, setPin] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [showPins, setShowPins] = useState(false);
  // Typed by an administrator who consents; never shown, and gone after every attempt that fails.
  const [adminPin, setAdminPin] = useState("");
  const saving = useFormSubmit("Erro ao registrar usuário.");

  function submit(event: FormEvent) {
    event.preventDefault();
    const problem = checkNewProfile(name, pin, confirmation, hasOwner);
    if (problem) {
      toast.error(problem);
      return;
    }
    void saving.submit(
      async () => {
        try {
          return await createUserAtLogin({ name: name.trim(), pin: pin.trim(), adminPin: hasOwner ? adminPin : null });
        } catch (error) {
          setAdminPin("");
          throw error;
        }
      },
      (created) => {
        toast.success(texts.success);
        onSuccess(created);
      },
    );
  }

  const fieldClass =
    "w-full rounded-xl border border-border bg-background/60 px-4 py-3 text-sm text-white placeholder:text-muted/60 focus:border-primary focus:outline-none focus:ring-1 focus:ring-primary";

  return (
    <ModalForm onSubmit={submit} label={texts.heading} dim="bg-black/85" goldEdge className="relative max-w-lg p-8">
      <ModalCloseButton onClose={onClose} className="absolute right-4 top-4" />

      <div className="mb-6 flex items-center gap-4">
        <div className="flex h-12 w-12 shrink-0 items-center justify-center rounded-xl bg-primary/15 text-primary">
          {hasOwner ? <Scissors size={22} /> : <Key size={22} />}
        </div>
        <div>
          <h2 className="text-lg font-bold text-white">{texts.heading}</h2>
          <p className="text-xs text-muted">{texts.intro}</p>
        </div>
      </div>

      <div className="space-y-4">
        <div>
          <Label look="withIcon" htmlFor="new-profile-name">
            <UserIcon size={13} /> {texts.nameLabel}
          </Label>
          <input
            id="new-profile-name"
            type="text"
            required
            value={name}
            placeholder={texts.namePlaceholder}
            onChange={(e) => setName(e.target.value)}
            className={fieldClass}
          />
        </div>

        <div className="grid grid-cols-2 gap-4">
          <div>
            <Label look="withIcon" htmlFor="new-profile-pin">
              <Lock size={13} /> PIN (4 a 6 dígitos)
            </Label>
            <div className="relative">
              <PinInput
                id="new-profile-pin"
                shown={showPins}
                required
                value={pin}
                placeholder="1234"
                onPinChange={setPin}
                className={`${fieldClass} pr-10 font-mono tracking-widest`}
              />
              <button
                type="button"
                onClick={() => setShowPins((v) => !v)}
                className="absolute right-3 top-1/2 -translate-y-1/2 text-muted hover:text-white"
              >
                {showPins ? <EyeOff size={16} /> : <Eye size={16} />}
              </button>
            </div>
          </div>
          <div>
            <Label look="withIcon" htmlFor="new-profile-confirm">
              <Lock size={13} /> Confirmar PIN
            </Label>
            <PinInput
              id="new-profile-confirm"
              shown={showPins}
              required
              value={confirmation}
              placeholder="1234"
              onPinChange={setConfirmation}
              className={`${fieldClass} font-mono tracking-widest`}
            />
          </div>
        </div>

        {hasOwner && (
          <div>
            <Label look="withIcon" htmlFor="new-profile-admin-pin">
              <Shield size={13} /> PIN de um administrador
            </Label>
            <PinInput
              id="new-profile-admin-pin"
              required
              value={adminPin}
              placeholder="••••"
              onPinChange={setAdminPin}
              className={`${fieldClass} font-mono tracking-widest`}
            />
          </div>
        )}

        <GoldButton
          type="submit"
          disabled={saving.busy}
          className="mt-2 flex w-full items-center justify-center gap-2 py-3"
        >
          {saving.busy ? (
            "Salvando..."
          ) : (
            <>
              {hasOwner ? <UserPlus size={16} /> : <Key size={16} />} {texts.submitLabel}
            </>
          )}
        </GoldButton>
      </div>
    </ModalForm>
  );
}
