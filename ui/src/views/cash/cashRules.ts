import type { TransactionType, User } from "../../common/types";
import type { CommissionSummary } from "./types";

/** Whose figures and debits the view loads: the whole shop for an administrator, else the user's own. */
export function userFilter(user: User): string | null {
  return user.role === "admin" ? null : user.id;
}

/** The forms' refusals of an amount: a movement moves money; the float cannot be negative. */
export const MOVEMENT_AMOUNT_TEXT = "O valor deve ser maior que zero.";
export const NEGATIVE_FLOAT_TEXT = "O fundo de troco não pode ser negativo.";

/** What a professional is owed at the close: commission and tips, less what they withdrew. */
export function amountToReceive(row: { commission: number; tips: number; withdrawals: number }): number {
  return row.commission + row.tips - row.withdrawals;
}

export type DebitFilter = "pending" | "settled" | "all";

export const DEBIT_FILTERS: readonly { key: DebitFilter; label: string; active: string }[] = [
  { key: "pending", label: "Pendentes", active: "bg-red-500/20 text-red-400 border-red-500/40" },
  { key: "settled", label: "Quitados", active: "bg-green-500/20 text-green-400 border-green-500/40" },
  { key: "all", label: "Todos", active: "bg-primary/20 text-primary border-primary/40" },
];

/** The status the debits are asked for: none (every debit) for `all`. */
export function debitStatusFilter(filter: DebitFilter): string | null {
  return filter === "all" ? null : filter;
}

export const EMPTY_DEBITS_TEXT: Record<DebitFilter, string> = {
  pending: "Nenhum débito pendente encontrado. 🎉",
  settled: "Nenhum débito quitado encontrado.",
  all: "Nenhum registro de débito encontrado.",
};

export interface MovementTexts {
  title: string;
  subtitle: string;
  placeholder: string;
  submit: string;
  success: string;
}

const MOVEMENT_TEXTS: Record<TransactionType, MovementTexts> = {
  withdrawal: {
    title: "🔴 Registrar Sangria",
    subtitle: "A sangria gera um débito pessoal que será contabilizado no fechamento.",
    placeholder: "Ex: Almoço, combustível, despesa pessoal...",
    submit: "Confirmar Sangria",
    success: "Retirada registrada com sucesso!",
  },
  entry: {
    title: "🟢 Registrar Entrada",
    subtitle: "Aporte de dinheiro no caixa físico da barbearia.",
    placeholder: "Ex: Compra de toalhas descartáveis",
    submit: "Confirmar Entrada",
    success: "Entrada registrada com sucesso!",
  },
};

export function movementTexts(type: TransactionType): MovementTexts {
  return MOVEMENT_TEXTS[type];
}

/** The earnings summary's wording: the shop's totals for an administrator, one's own otherwise. */
export function earningsLabels(admin: boolean) {
  return {
    heading: `Resumo de Ganhos (${admin ? "Global Barbearia" : "Meus Ganhos"})`,
    commission: `Comissão (${admin ? "Total" : "Minha"}):`,
    tips: `Gorjeta (${admin ? "Total" : "Minha"}):`,
    withdrawals: `Sangrias (${admin ? "Total" : "Minhas"}):`,
  };
}

export type SummaryPeriod = "today" | "week" | "month";

/** One period's figures out of the summary's flat fields. */
export function periodFigures(summary: CommissionSummary, period: SummaryPeriod) {
  return {
    revenue: summary[`${period}_revenue`],
    commission: summary[`${period}_commission`],
    tips: summary[`${period}_tips`],
    shop: summary[`${period}_shop`],
    withdrawals: summary[`${period}_withdrawals`],
  };
}

const STAMP_OPTIONS: Intl.DateTimeFormatOptions = {
  day: "2-digit",
  month: "2-digit",
  year: "2-digit",
  hour: "2-digit",
  minute: "2-digit",
};

/** A stored time stamp as the shop reads it; a text that is no date is shown as it came. */
export function formatStamp(text: string): string {
  try {
    return new Intl.DateTimeFormat("pt-BR", STAMP_OPTIONS).format(new Date(text));
  } catch {
    return text;
  }
}
