import { errorText } from "../common/errors";
import { formatMoney } from "../common/money";
import type { User } from "../common/types";

type Invoke = <T>(cmd: string, args?: Record<string, unknown>) => Promise<T>;

export interface CloseCashDeps {
  invoke: Invoke;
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
    finalAmount = await deps.invoke<number>("close_cash_register", { closedBy: currentUser.id });
  } catch (error) {
    deps.alert(errorText(error, "Erro ao fechar o caixa."));
    return;
  }
  deps.alert(`Caixa fechado com sucesso! Saldo Final: ${formatMoney(finalAmount)}`);
  await deps.refresh();
}
