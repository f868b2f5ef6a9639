import { errorText } from "../common/errors";
import { formatMoney } from "../common/money";
import * as api from "../common/api";
import type { User } from "../common/api";

export interface CloseCashDeps {
  confirm(message: string): boolean;
  alert(message: string): void;
  refresh(): void | Promise<void>;
}

/** Asks, closes the open register, reports the final balance (or the failure) and refreshes. */
export async function closeCashRegister(currentUser: User | null, deps: CloseCashDeps): Promise<void> {
  if (!currentUser) return;
  if (!deps.confirm("Tem certeza que deseja fechar o caixa de hoje?")) return;
  let finalAmount: number;
  try {
    finalAmount = await api.closeCashRegister({ closedBy: currentUser.id });
  } catch (error) {
    deps.alert(errorText(error, "Erro ao fechar o caixa."));
    return;
  }
  deps.alert(`Caixa fechado com sucesso! Saldo Final: ${formatMoney(finalAmount)}`);
  await deps.refresh();
}
