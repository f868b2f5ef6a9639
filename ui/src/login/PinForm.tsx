import { useEffect, useRef, type FormEvent } from "react";
import { Eye, EyeOff, Key } from "lucide-react";
import { Label } from "../common/Field";
import { PinInput } from "../common/PinInput";
import { isAdmin } from "../common/roles";
import type { User } from "../common/api";
import LoginAlert from "./LoginAlert";
import { pinWaitText } from "./pinWait";
import { Form } from "../common/Form";
import { GoldButton } from "../common/GoldButton";

interface PinFormProps {
  profile: User;
  pin: string;
  showPin: boolean;
  error: string | null;
  /** Seconds before the profile may try again (0: it may now): the field stays disabled, counting down. */
  waitSeconds: number;
  /** Asks for the wait to be looked at again, once a second while there is one. */
  onWaitTick: () => void;
  onPinChange: (pin: string) => void;
  onToggleShowPin: () => void;
  onSwitchProfile: () => void;
  onSubmit: () => void;
}

export default function PinForm(props: PinFormProps) {
  const { profile, pin, showPin, error, waitSeconds, onWaitTick } = props;
  const field = useRef<HTMLInputElement>(null);
  const waiting = waitSeconds > 0;

  useEffect(() => {
    if (!waiting) return;
    const timer = setInterval(onWaitTick, 1000);
    return () => clearInterval(timer);
  }, [waiting, onWaitTick]);

  // The next attempt can be typed at once: when the form opens and when a wait is over.
  useEffect(() => {
    if (!waiting) field.current?.focus();
  }, [waiting]);

  function submit(event: FormEvent) {
    event.preventDefault();
    if (waiting) return;
    // A click on the button took the focus; the field keeps it for the next attempt.
    field.current?.focus();
    props.onSubmit();
  }

  const shownError = waiting ? pinWaitText(waitSeconds) : error;

  return (
    <Form onSubmit={submit} className="space-y-4 animate-fade-in">
      <div className="flex items-start justify-between gap-3">
        <div className="min-w-0">
          <p className="truncate text-base font-semibold text-white">Entrar como {profile.name}</p>
          <p className="text-xs text-muted">{isAdmin(profile) ? "Acesso Administrativo" : "Acesso de Barbeiro"}</p>
        </div>
        <button
          type="button"
          onClick={props.onSwitchProfile}
          className="shrink-0 text-xs font-semibold text-primary hover:text-primary-light"
        >
          Trocar
        </button>
      </div>

      {shownError !== null && (
        <LoginAlert>
          <span>{shownError}</span>
        </LoginAlert>
      )}

      <div>
        <Label htmlFor="login-pin">
          PIN de Acesso
        </Label>
        <div className="relative">
          <PinInput
            ref={field}
            id="login-pin"
            shown={showPin}
            autoFocus
            required
            disabled={waiting}
            value={pin}
            placeholder="••••"
            onPinChange={props.onPinChange}
            className="w-full rounded-xl border border-border bg-background/70 px-12 py-3 text-center font-mono text-2xl tracking-[0.5em] text-white placeholder:text-muted/50 focus:border-primary focus:outline-none focus:ring-1 focus:ring-primary disabled:cursor-not-allowed disabled:opacity-50"
          />
          <button
            type="button"
            onClick={props.onToggleShowPin}
            title={showPin ? "Ocultar PIN" : "Mostrar PIN"}
            className="absolute right-3 top-1/2 -translate-y-1/2 p-1 text-muted hover:text-white"
          >
            {showPin ? <EyeOff size={18} /> : <Eye size={18} />}
          </button>
        </div>
      </div>

      <GoldButton
        type="submit"
        disabled={waiting}
        glow
        className="flex w-full items-center justify-center gap-2 py-3"
      >
        <Key size={16} /> Validar Acesso
      </GoldButton>
    </Form>
  );
}
