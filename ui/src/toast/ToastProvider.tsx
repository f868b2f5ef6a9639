import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { CircleAlert, CircleCheck, Info, X } from "lucide-react";
import { newToastId } from "./toastId";

export type ToastType = "success" | "error" | "info" | "warning";

export interface Toast {
  id: string;
  message: string;
  type: ToastType;
  duration: number;
}

export const DEFAULT_TOAST_DURATION = 4000;

export interface ToastContextValue {
  toast(message: string, type?: ToastType, duration?: number): void;
  success(message: string, duration?: number): void;
  error(message: string, duration?: number): void;
  info(message: string, duration?: number): void;
  warning(message: string, duration?: number): void;
}

const ToastContext = createContext<ToastContextValue | null>(null);

const LOOKS: Record<ToastType, { box: string; icon: ReactNode }> = {
  info: {
    box: "bg-card/95 border-border text-white",
    icon: <Info size={16} className="text-primary" />,
  },
  success: {
    box: "bg-green-950/95 border-green-500/30 text-green-200",
    icon: <CircleCheck size={16} className="text-green-400" />,
  },
  error: {
    box: "bg-red-950/95 border-red-500/30 text-red-200",
    icon: <CircleAlert size={16} className="text-red-400" />,
  },
  warning: {
    box: "bg-amber-950/95 border-amber-500/30 text-amber-200",
    icon: <CircleAlert size={16} className="text-amber-400" />,
  },
};

export function ToastProvider({ children }: { children: ReactNode }) {
  const [toasts, setToasts] = useState<Toast[]>([]);
  // The removal timers still to fire, cleared when the provider goes so none outlives it.
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  useEffect(() => {
    const pending = timers.current;
    return () => {
      pending.forEach(clearTimeout);
      pending.clear();
    };
  }, []);

  const remove = useCallback((id: string) => {
    setToasts((list) => list.filter((t) => t.id !== id));
  }, []);

  const toast = useCallback(
    (message: string, type: ToastType = "info", duration: number = DEFAULT_TOAST_DURATION) => {
      const id = newToastId();
      setToasts((list) => [...list, { id, message, type, duration }]);
      const timer = setTimeout(() => {
        timers.current.delete(timer);
        remove(id);
      }, duration);
      timers.current.add(timer);
    },
    [remove],
  );

  const value = useMemo<ToastContextValue>(
    () => ({
      toast,
      success: (message, duration) => toast(message, "success", duration),
      error: (message, duration) => toast(message, "error", duration),
      info: (message, duration) => toast(message, "info", duration),
      warning: (message, duration) => toast(message, "warning", duration),
    }),
    [toast],
  );

  return (
    <ToastContext.Provider value={value}>
      {children}
      <div className="pointer-events-none fixed right-4 top-4 z-[9999] flex w-[calc(100%-2rem)] max-w-sm flex-col gap-2">
        {toasts.map((t) => {
          const look = LOOKS[t.type] ?? LOOKS.info;
          return (
            <div
              key={t.id}
              role="status"
              className={`pointer-events-auto flex items-start gap-3 rounded-xl border p-4 shadow-2xl transition-all animate-fade-in ${look.box}`}
            >
              <span className="mt-0.5 shrink-0">{look.icon}</span>
              <p className="min-w-0 flex-1 break-words text-xs font-semibold leading-relaxed">{t.message}</p>
              <button
                type="button"
                aria-label="Fechar"
                onClick={() => remove(t.id)}
                className="shrink-0 rounded p-0.5 text-muted transition-colors hover:bg-white/5 hover:text-white"
              >
                <X size={12} />
              </button>
            </div>
          );
        })}
      </div>
    </ToastContext.Provider>
  );
}

export function useToast(): ToastContextValue {
  const context = useContext(ToastContext);
  if (!context) throw new Error("useToast must be used within a ToastProvider");
  return context;
}
