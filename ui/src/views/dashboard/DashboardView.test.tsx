import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { Client, DashboardMetrics } from "../../common/api";
import DashboardView, { type DashboardViewProps } from "./DashboardView";

const ZERO: DashboardMetrics = { visits_count: 0, total_revenue: 0, active_cash_open: false, cash_amount: 0 };

function show(overrides: Partial<DashboardViewProps> = {}) {
  const props: DashboardViewProps = {
    metrics: ZERO,
    cashOpen: false,
    currentUserRole: "admin",
    clients: [],
    onNavigateToClients: vi.fn(),
    onNavigateToClientsAndRegister: vi.fn(),
    onOpenCashModal: vi.fn(),
    onOpenWithdrawalModal: vi.fn(),
    onOpenEntryModal: vi.fn(),
    onCloseCash: vi.fn(),
    ...overrides,
  };
  render(<DashboardView {...props} />);
  return props;
}

const buttons = () => screen.getAllByRole("button").map((b) => b.textContent?.trim());

describe("DashboardView", () => {
  it("with the register closed shows zeros, the closed pill and only the open-cash control", async () => {
    const props = show();
    expect(screen.getAllByText("R$ 0.00")).toHaveLength(2);
    expect(screen.getByText("0 cortes")).toBeInTheDocument();
    expect(screen.getByTestId("cash-pill")).toHaveTextContent("Caixa Fechado");
    expect(buttons()).toEqual(["Buscar cliente existente...F2", "Cadastrar", "Abrir Caixa (F5)"]);
    expect(screen.getByText("Nenhum cliente cadastrado com data de nascimento.")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Abrir Caixa (F5)" }));
    expect(props.onOpenCashModal).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["admin", ["Entrada", "Sangria", "Fechar Caixa"]],
    ["barber", ["Entrada", "Sangria"]],
  ])("with the register open, %s sees %j", (role, cashButtons) => {
    show({ cashOpen: true, currentUserRole: role, metrics: { visits_count: 3, total_revenue: 120.5, active_cash_open: true, cash_amount: 220 } });
    expect(screen.getByTestId("cash-pill")).toHaveTextContent("Caixa Aberto");
    expect(screen.getByText("R$ 120.50")).toBeInTheDocument();
    expect(screen.getByText("R$ 220.00")).toBeInTheDocument();
    expect(screen.getByText("3 cortes")).toBeInTheDocument();
    expect(buttons().slice(2)).toEqual(cashButtons);
    expect(screen.queryByText(/%/)).toBeNull();
  });

  it("each quick action calls its own property", async () => {
    const props = show({ cashOpen: true });
    const cases: [string, keyof DashboardViewProps][] = [
      ["Buscar cliente existente...", "onNavigateToClients"],
      ["Cadastrar", "onNavigateToClientsAndRegister"],
      ["Entrada", "onOpenEntryModal"],
      ["Sangria", "onOpenWithdrawalModal"],
      ["Fechar Caixa", "onCloseCash"],
    ];
    for (const [label, property] of cases) {
      await userEvent.click(screen.getByRole("button", { name: new RegExp(label.replace(/\./g, "\\.")) }));
      expect(props[property]).toHaveBeenCalledTimes(1);
    }
  });

  it("lists the birthday rows with their badges", () => {
    const today = new Date();
    const iso = (d: Date) => `1990-${d.getMonth() + 1}-${d.getDate()}`;
    const tomorrow = new Date(today.getFullYear(), today.getMonth(), today.getDate() + 1);
    const clients: Client[] = [
      { id: "a", name: "Ana", phone: "(11) 1", birthday: iso(tomorrow), notes: null, created_at: null },
      { id: "b", name: "Bia", phone: "(11) 2", birthday: iso(today), notes: null, created_at: null },
    ];
    show({ clients });
    const rows = screen.getAllByRole("row").slice(1).map((r) => [...r.querySelectorAll("td")].map((td) => td.textContent));
    expect(rows.map((r) => [r[0], r[3]])).toEqual([
      ["Bia", "Hoje! 🎉🎂"],
      ["Ana", "Amanhã"],
    ]);
  });
});
