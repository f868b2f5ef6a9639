import type { ReactNode } from "react";
import { SubmitButton } from "../../common/Field";
import { ModalForm, ModalHeader, submitWith } from "../../common/ModalForm";

interface AgendaModalProps {
  title: string;
  /** A line under the title. */
  subtitle?: string;
  label: string;
  submitLabel: string;
  busy: boolean;
  onSubmit: () => void;
  onClose: () => void;
  children: ReactNode;
}

/** The frame both agenda forms share: overlay, header with a close control, body, submit button. */
export default function AgendaModal({ title, subtitle, label, submitLabel, busy, onSubmit, onClose, children }: AgendaModalProps) {
  return (
    <ModalForm
      label={label}
      dim="bg-black/75"
      onSubmit={submitWith(onSubmit)}
      className="flex max-h-[92vh] max-w-lg flex-col overflow-hidden"
    >
      <ModalHeader
        title={
          subtitle ? (
            <>
              {title}
              <span className="mt-0.5 block truncate text-xs font-medium text-primary-light/80" data-testid="form-subtitle">
                {subtitle}
              </span>
            </>
          ) : (
            title
          )
        }
        onClose={onClose}
        className="flex items-center justify-between gap-3 border-b border-border px-6 py-4"
        titleClassName="truncate text-base font-bold text-white"
      />
      <div className="flex-1 space-y-4 overflow-y-auto px-6 py-5">{children}</div>
      <footer className="border-t border-border px-6 py-4">
        <SubmitButton busy={busy}>{submitLabel}</SubmitButton>
      </footer>
    </ModalForm>
  );
}
