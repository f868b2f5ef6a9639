import type { FormEvent } from "react";
import { SUBMIT_BUTTON_CLASS } from "../../common/fieldClasses";
import ModalFrame, { FIELD_CLASS, LABEL_CLASS } from "./ModalFrame";

interface OpenCashFormProps {
  floatText: string;
  onFloatTextChange: (text: string) => void;
  busy: boolean;
  onSubmit: () => void;
  onClose: () => void;
}

/** Opens the day's register with its float of change. */
export default function OpenCashForm({ floatText, onFloatTextChange, busy, onSubmit, onClose }: OpenCashFormProps) {
  return (
    <ModalFrame
      title="Abertura de Caixa Diário"
      width="max-w-sm"
      onClose={onClose}
      onSubmit={(event: FormEvent) => {
        event.preventDefault();
        onSubmit();
      }}
    >
      <div>
        <label htmlFor="cash-open-float" className={LABEL_CLASS}>
          Fundo de Troco Inicial (R$)
        </label>
        <input
          id="cash-open-float"
          type="number"
          step="0.01"
          required
          placeholder="100.00"
          value={floatText}
          onChange={(e) => onFloatTextChange(e.target.value)}
          className={FIELD_CLASS}
        />
      </div>
      <button type="submit" disabled={busy} className={SUBMIT_BUTTON_CLASS}>
        Confirmar e Iniciar Caixa
      </button>
    </ModalFrame>
  );
}
