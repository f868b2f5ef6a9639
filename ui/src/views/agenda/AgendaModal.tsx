import type { ReactNode } from "react";
import { COMPACT_FIELD_CLASS, SUBMIT_BUTTON_CLASS } from "../../common/fieldClasses";
import { ModalForm, ModalHeader, submitWith } from "../../common/ModalForm";

export { LABEL_CLASS } from "../../common/fieldClasses";
/** The agenda's fields take numbers too: without the spin buttons the number reads as in a text field. */
export const FIELD_CLASS = `${COMPACT_FIELD_CLASS} [appearance:textfield] [&::-webkit-inner-spin-button]:appearance-none [&::-webkit-outer-spin-button]:appearance-none`;

interface AgendaModalProps {
  title: string;
  label: string;
  submitLabel: string;
  busy: boolean;
  /** Shown above the fields, which it turns read-only: what the form shows can no longer change. */
  lockedNotice?: string;
  onSubmit: () => void;
  onClose: () => void;
  children: ReactNode;
}

/** The frame both agenda forms share: overlay, header with a close control, body, submit button. */
export default function AgendaModal({ title, label, submitLabel, busy, lockedNotice, onSubmit, onClose, children }: AgendaModalProps) {
  return (
    <ModalForm
      label={label}
      dim="bg-black/75"
      onSubmit={submitWith(onSubmit)}
      className="flex max-h-[92vh] max-w-lg flex-col overflow-hidden"
    >
      <ModalHeader
        title={title}
        onClose={onClose}
        className="flex items-center justify-between gap-3 border-b border-border px-6 py-4"
        titleClassName="truncate text-base font-bold text-white"
      />
      <div className="flex-1 space-y-4 overflow-y-auto px-6 py-5">
        {lockedNotice && (
          <p className="rounded-xl border border-amber-500/30 bg-amber-500/10 px-4 py-3 text-xs text-amber-200" data-testid="form-locked">
            {lockedNotice}
          </p>
        )}
        <fieldset disabled={lockedNotice !== undefined} className="min-w-0 space-y-4 disabled:opacity-75">
          {children}
        </fieldset>
      </div>
      <footer className="border-t border-border px-6 py-4">
        <button type="submit" disabled={busy} className={SUBMIT_BUTTON_CLASS}>
          {submitLabel}
        </button>
      </footer>
    </ModalForm>
  );
}
