import type { FormEvent, ReactNode } from "react";
import { X } from "lucide-react";

export const FIELD_CLASS =
  "w-full rounded-xl border border-border bg-background/60 px-3.5 py-2.5 text-sm text-white placeholder:text-muted/60 focus:border-primary focus:outline-none focus:ring-1 focus:ring-primary [appearance:textfield] [&::-webkit-inner-spin-button]:appearance-none [&::-webkit-outer-spin-button]:appearance-none";
export const LABEL_CLASS = "mb-1.5 block text-xs font-semibold text-muted";

interface AgendaModalProps {
  title: string;
  label: string;
  submitLabel: string;
  busy?: boolean;
  onSubmit: () => void;
  onClose: () => void;
  children: ReactNode;
}

/** The frame both agenda forms share: overlay, header with a close control, body, submit button. */
export default function AgendaModal({ title, label, submitLabel, busy = false, onSubmit, onClose, children }: AgendaModalProps) {
  function submit(event: FormEvent) {
    event.preventDefault();
    onSubmit();
  }
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/75 p-4 backdrop-blur-sm animate-fade-in">
      <form
        onSubmit={submit}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        className="flex max-h-[92vh] w-full max-w-lg flex-col overflow-hidden rounded-2xl border border-border bg-card shadow-premium animate-scale-in"
      >
        <header className="flex items-center justify-between gap-3 border-b border-border px-6 py-4">
          <h2 className="truncate text-base font-bold text-white">{title}</h2>
          <button
            type="button"
            aria-label="Fechar"
            onClick={onClose}
            className="rounded-lg p-1.5 text-muted transition-colors hover:bg-white/5 hover:text-white"
          >
            <X size={18} />
          </button>
        </header>
        <div className="flex-1 space-y-4 overflow-y-auto px-6 py-5">{children}</div>
        <footer className="border-t border-border px-6 py-4">
          <button
            type="submit"
            disabled={busy}
            className="w-full rounded-xl bg-primary py-3 text-sm font-bold text-background transition-colors hover:bg-primary-dark disabled:cursor-not-allowed disabled:opacity-60"
          >
            {submitLabel}
          </button>
        </footer>
      </form>
    </div>
  );
}
