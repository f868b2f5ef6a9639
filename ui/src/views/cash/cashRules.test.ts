import { describe, expect, it } from "vitest";
import type { Role } from "../../common/types";
import { testUser } from "../../test/records";
import { restoreZoneAfterEach, setZone } from "./testZone";
import { amountToReceive, debitStatusFilter, formatStamp, movementTexts, userFilter } from "./cashRules";

const user = (role: Role) => testUser(role, "u1", "Brisel");

describe("movementTexts", () => {
  it.each([
    [
      "withdrawal",
      {
        title: "🔴 Registrar Sangria",
        subtitle: "A sangria gera um débito pessoal que será contabilizado no fechamento.",
        placeholder: "Ex: Almoço, combustível, despesa pessoal...",
        submit: "Confirmar Sangria",
        success: "Retirada registrada com sucesso!",
      },
    ],
    [
      "entry",
      {
        title: "🟢 Registrar Entrada",
        subtitle: "Aporte de dinheiro no caixa físico da barbearia.",
        placeholder: "Ex: Compra de toalhas descartáveis",
        submit: "Confirmar Entrada",
        success: "Entrada registrada com sucesso!",
      },
    ],
  ] as const)("%s", (type, texts) => {
    expect(movementTexts(type)).toEqual(texts);
  });
});

describe("amountToReceive", () => {
  it.each([
    [{ commission: 120, tips: 15, withdrawals: 50 }, 85],
    [{ commission: 10, tips: 0, withdrawals: 35.5 }, -25.5],
    [{ commission: 0, tips: 0, withdrawals: 0 }, 0],
  ])("%j -> %d", (row, owed) => expect(amountToReceive(row)).toBe(owed));
});

describe("filters", () => {
  it("loads the whole shop for an administrator and one's own figures otherwise", () => {
    expect(userFilter(user("admin"))).toBeNull();
    expect(userFilter(user("barber"))).toBe("u1");
  });

  it.each([
    ["pending", "pending"],
    ["settled", "settled"],
    ["all", null],
  ] as const)("debit filter %s asks for status %s", (filter, status) => {
    expect(debitStatusFilter(filter)).toBe(status);
  });
});

describe("formatStamp", () => {
  restoreZoneAfterEach();

  it("shows a stamp in the pt-BR form and a text that is no date unchanged", () => {
    setZone("America/Sao_Paulo");
    expect(formatStamp("2024-05-10T14:07:33.123-03:00")).toBe("10/05/24, 14:07");
    expect(formatStamp("ontem")).toBe("ontem");
  });
});
