import { afterEach, describe, expect, it, vi } from "vitest";
import type { User } from "../common/api";
import { installFakeBridge, removeFakeBridge } from "../test/fakeBridge";
import { closeCashRegister } from "./closeCash";

const admin: User = { id: "u1", name: "Ana", role: "admin", avatar_url: null, service_commissions: null, show_in_agenda: 1 };

/** The dependencies, and the host answering the close with `reply` (a throw is its refusal). */
function deps(confirmed: boolean, reply: () => number) {
  const order: string[] = [];
  installFakeBridge({
    close_cash_register: (args) => {
      order.push(`close_cash_register ${JSON.stringify(args)}`);
      return reply();
    },
  });
  return {
    order,
    confirm: vi.fn((m: string) => (order.push(`confirm ${m}`), confirmed)),
    alert: vi.fn((m: string) => void order.push(`alert ${m}`)),
    refresh: vi.fn(() => void order.push("refresh")),
  };
}

describe("closeCashRegister", () => {
  afterEach(() => removeFakeBridge());

  it("calls nothing when the confirm is cancelled", async () => {
    const d = deps(false, () => 0);
    await closeCashRegister(admin, d);
    expect(d.order).toEqual(["confirm Tem certeza que deseja fechar o caixa de hoje?"]);
  });

  it("reports the final balance and refreshes after the alert", async () => {
    const d = deps(true, () => 152.5);
    await closeCashRegister(admin, d);
    expect(d.order).toEqual([
      "confirm Tem certeza que deseja fechar o caixa de hoje?",
      'close_cash_register {"closedBy":"u1"}',
      "alert Caixa fechado com sucesso! Saldo Final: R$ 152.50",
      "refresh",
    ]);
  });

  it("shows the command's refusal and does not refresh", async () => {
    const d = deps(true, () => {
      throw "Nenhum caixa está aberto no momento.";
    });
    await closeCashRegister(admin, d);
    expect(d.alert).toHaveBeenCalledWith("Nenhum caixa está aberto no momento.");
    expect(d.refresh).not.toHaveBeenCalled();
  });

  it("does nothing without a logged-in user", async () => {
    const d = deps(true, () => 0);
    await closeCashRegister(null, d);
    expect(d.order).toEqual([]);
  });
});
