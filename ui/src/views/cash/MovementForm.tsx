import { useState, type FormEvent } from "react";
import { CircleArrowDown, CircleArrowUp, Clock } from "lucide-react";
import type { TransactionType, User } from "../../common/types";
import { movementTexts } from "./cashRules";
import ModalFrame, { FIELD_CLASS, LABEL_CLASS } from "./ModalFrame";

interface MovementFormProps {
  type: TransactionType;
  currentUser: User;
  amountText: string;
  descriptionText: string;
  onTypeChange: (type: TransactionType) => void;
  onAmountTextChange: (text: string) => void;
  onDescriptionTextChange: (text: string) => void;
  busy: boolean;
  onSubmit: () => void;
  onClose: () => void;
}

/** Records money put into or taken out of the drawer, always in the current user's name. */
export default function MovementForm(props: MovementFormProps) {
  const { type, currentUser } = props;
  const texts = movementTexts(type);
  // The moment the form opened, as the shop's clock showed it.
  const [drawnAt] = useState(() => new Date().toLocaleString("pt-BR"));
  const withdrawal = type === "withdrawal";
  const typeButton = "flex flex-1 items-center justify-center gap-2 rounded-xl border py-2.5 text-sm font-semibold transition-colors";
  const plain = "border-border bg-white/5 text-muted hover:text-white";

  return (
    <ModalFrame
      title={texts.title}
      subtitle={texts.subtitle}
      width="max-w-md"
      onClose={props.onClose}
      onSubmit={(event: FormEvent) => {
        event.preventDefault();
        props.onSubmit();
      }}
    >
      <div className="flex gap-3">
        <button
          type="button"
          aria-pressed={!withdrawal}
          onClick={() => props.onTypeChange("entry")}
          className={`${typeButton} ${!withdrawal ? "border-green-500/50 bg-green-500/15 text-green-400" : plain}`}
        >
          <CircleArrowDown size={16} /> Entrada (Aporte)
        </button>
        <button
          type="button"
          aria-pressed={withdrawal}
          onClick={() => props.onTypeChange("withdrawal")}
          className={`${typeButton} ${withdrawal ? "border-red-500/50 bg-red-500/15 text-red-400" : plain}`}
        >
          <CircleArrowUp size={16} /> Saída (Sangria)
        </button>
      </div>

      <div>
        <span className={LABEL_CLASS}>Responsável</span>
        <div className="flex items-center gap-3 rounded-xl border border-border bg-background/40 px-4 py-2.5">
          <span className="flex h-8 w-8 shrink-0 items-center justify-center rounded-full bg-primary/20 text-sm font-bold text-primary">
            {currentUser.name.charAt(0).toUpperCase()}
          </span>
          <span className="min-w-0 flex-1 truncate text-sm font-medium text-white">{currentUser.name}</span>
          <span className="rounded-md bg-white/5 px-2 py-0.5 text-[10px] font-semibold uppercase text-muted">
            {currentUser.role === "admin" ? "Admin" : "Barbeiro"}
          </span>
        </div>
      </div>

      <div>
        <label htmlFor="cash-movement-amount" className={LABEL_CLASS}>
          Valor (R$)
        </label>
        <input
          id="cash-movement-amount"
          type="number"
          step="0.01"
          required
          placeholder="0.00"
          value={props.amountText}
          onChange={(e) => props.onAmountTextChange(e.target.value)}
          className={FIELD_CLASS}
        />
      </div>

      <div>
        <label htmlFor="cash-movement-description" className={LABEL_CLASS}>
          Descrição / Motivo
        </label>
        <input
          id="cash-movement-description"
          type="text"
          required
          placeholder={texts.placeholder}
          value={props.descriptionText}
          onChange={(e) => props.onDescriptionTextChange(e.target.value)}
          className={FIELD_CLASS}
        />
      </div>

      <p className="flex items-center gap-2 text-xs text-muted">
        <Clock size={14} /> Data/Hora do registro: {drawnAt}
      </p>

      <button
        type="submit"
        disabled={props.busy}
        className={`w-full rounded-xl py-3 text-sm font-bold transition-colors disabled:cursor-not-allowed disabled:opacity-60 ${
          withdrawal ? "bg-red-600 text-white hover:bg-red-700" : "bg-primary text-background hover:bg-primary-dark"
        }`}
      >
        {texts.submit}
      </button>
    </ModalFrame>
  );
}
