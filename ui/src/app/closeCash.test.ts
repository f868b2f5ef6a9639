import { describe, expect, it, vi } from "vitest";
import type { User } from "../common/types";
import { closeCashRegister } from "./closeCash";

const admin: User = { id: "u1", name: "Ana", role: "admin", avatar_url: null, service_commissions: null, show_in_agenda: 1 };

function deps(confirmed: boolean, reply: () => Promise<unknown>) {
  const order: string[] = [];
  return {
    order,
    invoke: vi.fn((cmd: string, args?: Record<string, unknown>) => {
      order.push(`${cmd} ${JSON.stringify(args)}`);
      return reply();
    }) as never,
    confirm: vi.fn((m: string) => (order.push(`confirm ${m}`), confirmed)),
    alert: vi.fn((m: string) => void order.push(`alert ${m}`)),
    refresh: vi.fn(() => void order.push("refresh")),
  };
}

describe("closeCashRegister", () => {
  it("calls nothing when the confirm is cancelled", async () => {
    const d = deps(false, async () => 0);
    await closeCashRegister(admin, d);
    expect(d.order).toEqual(["confirm Tem certeza que deseja fechar o caixa de hoje?"]);
  });

  it("reports the final balance and refreshes after the alert", async () => {
    const d = deps(true, async () => 152.5);
    await closeCashRegister(admin, d);
    expect(d.order).toEqual([
      "confirm Tem certeza que deseja fechar o caixa de hoje?",
      'close_cash_register {"closedBy":"u1"}',
      "alert Caixa fechado com sucesso! Saldo Final: R$ 152.50",
      "refresh",
    ]);
  });

  it("shows the command's refusal and does not refresh", async () => {
    const d = deps(true, () => Promise.reject("Nenhum caixa está aberto no momento."));
    await closeCashRegister(admin, d);
    expect(d.alert).toHaveBeenCalledWith("Nenhum caixa está aberto no momento.");
    expect(d.refresh).not.toHaveBeenCalled();
  });

  it("does nothing without a logged-in user", async () => {
    const d = deps(true, async () => 0);
    await closeCashRegister(null, d);
    expect(d.order).toEqual([]);
  });
});
