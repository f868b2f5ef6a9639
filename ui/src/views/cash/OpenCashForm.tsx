import type { FormEvent } from "react";
import { Label, SubmitButton, TextInput } from "../../common/Field";
import ModalFrame from "./ModalFrame";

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
        <Label look="caps" htmlFor="cash-open-float">
          Fundo de Troco Inicial (R$)
        </Label>
        <TextInput
          id="cash-open-float"
          type="number"
          step="0.01"
          required
          placeholder="100.00"
          value={floatText}
          onChange={(e) => onFloatTextChange(e.target.value)}
        />
      </div>
      <SubmitButton busy={busy}>
        Confirmar e Iniciar Caixa
      </SubmitButton>
    </ModalFrame>
  );
}
