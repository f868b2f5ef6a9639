import type { FormEvent, ReactNode } from "react";
import { X } from "lucide-react";

interface ModalFrameProps {
  title: ReactNode;
  subtitle?: string;
  /** Tailwind max-width class of the panel. */
  width: string;
  onClose: () => void;
  onSubmit: (event: FormEvent<HTMLFormElement>) => void;
  children: ReactNode;
}

/** The cash view's form layer: a dimmed, blurred backdrop and a panel with a close button. */
export default function ModalFrame({ title, subtitle, width, onClose, onSubmit, children }: ModalFrameProps) {
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/80 p-4 backdrop-blur-sm animate-fade-in">
      <form
        role="dialog"
        aria-modal="true"
        onSubmit={onSubmit}
        className={`relative w-full ${width} rounded-2xl border border-border bg-card p-6 shadow-premium animate-scale-in`}
      >
        <button
          type="button"
          aria-label="Fechar"
          onClick={onClose}
          className="absolute right-4 top-4 rounded-lg p-1.5 text-muted transition-colors hover:bg-white/5 hover:text-white"
        >
          <X size={18} />
        </button>
        <h2 className="pr-8 text-lg font-bold text-white">{title}</h2>
        {subtitle && <p className="mt-1 text-xs text-muted">{subtitle}</p>}
        <div className="mt-5 space-y-4">{children}</div>
      </form>
    </div>
  );
}

export const FIELD_CLASS =
  "w-full rounded-xl border border-border bg-background/60 px-4 py-2.5 text-sm text-white placeholder:text-muted/60 focus:border-primary focus:outline-none focus:ring-1 focus:ring-primary";

export const LABEL_CLASS = "mb-1.5 block text-xs font-semibold uppercase tracking-wider text-muted";
