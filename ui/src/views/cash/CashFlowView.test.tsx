import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CashDebit, CommissionSummary, CustomReport, User } from "../../common/api";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { ToastProvider } from "../../common/toast/ToastProvider";
import CashFlowView, { type CashFlowViewProps } from "./CashFlowView";
import { PRINT_DELAY_MS } from "./report/useCashReport";

const ADMIN: User = { id: "u-admin", name: "Lumo Varest", role: "admin", avatar_url: null, service_commissions: null, show_in_agenda: 1 };
const BARBER: User = { id: "u-rui", name: "Rui Lima", role: "barber", avatar_url: null, service_commissions: null, show_in_agenda: 1 };

const SUMMARY: CommissionSummary = {
  today_revenue: 200, today_commission: 80, today_tips: 10, today_shop: 120, today_withdrawals: 50,
  week_revenue: 300, week_commission: 120, week_tips: 15, week_shop: 180, week_withdrawals: 50,
  month_revenue: 300, month_commission: 120, month_tips: 15, month_shop: 180, month_withdrawals: 50,
  barber_breakdown: [
    { user_id: "u-rui", user_name: "Rui Lima", month_revenue: 300, month_commission: 120, month_tips: 15, month_withdrawals: 50 },
    { user_id: "u-ana", user_name: "Ana Souza", month_revenue: 0, month_commission: 10, month_tips: 0, month_withdrawals: 35.5 },
  ],
};

const PENDING: CashDebit = {
  id: "d1", user_id: "u-rui", user_name: "Rui Lima", amount: 50, description: "Almoço", status: "pending",
  settled_at: null, settled_by: null, created_at: "2024-05-10T12:30:00-03:00",
};
const SETTLED: CashDebit = {
  ...PENDING, id: "d2", description: "Combustível", status: "settled",
  settled_at: "2024-05-10T18:00:00-03:00", settled_by: "Lumo Varest",
};

const REPORT: CustomReport = {
  start_date: "2024-05-10T00:00:00-03:00", end_date: "2024-05-10T23:59:59-03:00", filter_user_name: null,
  revenue: 300, commission: 120, tips: 15, shop: 180, withdrawals: 50,
  barber_breakdown: [
    { user_id: "u-admin", user_name: "Lumo Varest", revenue: 0, commission: 0, tips: 0, withdrawals: 0 },
    { user_id: "u-rui", user_name: "Rui Lima", revenue: 300, commission: 120, tips: 15, withdrawals: 50 },
  ],
};

let bridge: FakeBridge;
let debitsByStatus: Record<string, CashDebit[]>;

function handlers() {
  return {
    get_commission_summary: (a: Record<string, unknown>) => (a.filterUserId ? { ...SUMMARY, barber_breakdown: [] } : SUMMARY),
    get_cash_debits: (a: Record<string, unknown>) => debitsByStatus[String(a.filterStatus)] ?? [],
    get_users: () => [ADMIN, BARBER],
    get_cash_status: () => "reg-1",
    create_cash_transaction: () => null,
    open_cash_register: () => "reg-1",
    settle_cash_debit: () => null,
    get_custom_report: () => REPORT,
  };
}

function props(over: Partial<CashFlowViewProps> = {}): CashFlowViewProps {
  return {
    cashOpen: true,
    cashAmount: 150,
    currentUser: ADMIN,
    onRefreshData: vi.fn(),
    showOpenCashModalDirectly: false,
    onCloseOpenCashModalDirectly: vi.fn(),
    showTransactionModalDirectly: false,
    onCloseTransactionModalDirectly: vi.fn(),
    preSelectedTransactionType: "entry",
    onCloseCash: vi.fn(),
    ...over,
  };
}

function renderView(over: Partial<CashFlowViewProps> = {}) {
  const p = props(over);
  let shown = p;
  const view = render(
    <ToastProvider>
      <CashFlowView {...p} />
    </ToastProvider>,
  );
  const rerender = (more: Partial<CashFlowViewProps>) => {
    shown = { ...shown, ...more };
    view.rerender(
      <ToastProvider>
        <CashFlowView {...shown} />
      </ToastProvider>,
    );
  };
  // As the root does, a form's close lowers the request flag that showed it.
  vi.mocked(p.onCloseOpenCashModalDirectly).mockImplementation(() => rerender({ showOpenCashModalDirectly: false }));
  vi.mocked(p.onCloseTransactionModalDirectly).mockImplementation(() => rerender({ showTransactionModalDirectly: false }));
  return { props: p, rerender };
}

const button = (name: string | RegExp) => screen.getByRole("button", { name });
const argsOf = (cmd: string) => bridge.calls.filter((c) => c.cmd === cmd).map((c) => c.args);

beforeEach(() => {
  debitsByStatus = { pending: [PENDING], settled: [SETTLED], null: [SETTLED, PENDING] };
  bridge = installFakeBridge(handlers());
});
afterEach(() => {
  removeFakeBridge();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("roles", () => {
  it.each([
    { who: "administrator", user: ADMIN, filter: null, closeCash: true, action: true, heading: "Resumo de Ganhos (Global Barbearia)", labels: ["Comissão (Total):", "Gorjeta (Total):", "Sangrias (Total):"], shop: true, table: true },
    { who: "professional", user: BARBER, filter: "u-rui", closeCash: false, action: false, heading: "Resumo de Ganhos (Meus Ganhos)", labels: ["Comissão (Minha):", "Gorjeta (Minha):", "Sangrias (Minhas):"], shop: false, table: false },
  ])("$who", async ({ user, filter, closeCash, action, heading, labels, shop, table }) => {
    renderView({ currentUser: user });
    expect(await screen.findByText(heading)).toBeInTheDocument();
    await screen.findByText("Almoço");

    expect(argsOf("get_commission_summary")).toEqual([{ filterUserId: filter }]);
    expect(argsOf("get_cash_debits")).toEqual([{ filterUserId: filter, filterStatus: "pending" }]);
    expect(bridge.commands()).toContain("get_users");

    expect(screen.queryByRole("button", { name: "Fechar Caixa" }) !== null).toBe(closeCash);
    expect(screen.queryByRole("columnheader", { name: "Ação" }) !== null).toBe(action);
    expect(screen.queryByRole("button", { name: "Dar Baixa" }) !== null).toBe(action);
    for (const label of labels) expect(screen.getAllByText(label)).toHaveLength(3);
    expect(screen.queryAllByText("Parc. Barbearia:")).toHaveLength(shop ? 3 : 0);
    expect(screen.queryByText("Detalhamento por Profissional (Mês Comercial)") !== null).toBe(table);
    // every role records movements
    expect(button("Entrada")).toBeInTheDocument();
    expect(button("Sangria")).toBeInTheDocument();
  });

  it("with no open register shows 0.00, only Abrir Caixa and no Fechar Caixa", async () => {
    renderView({ cashOpen: false, cashAmount: 0 });
    await screen.findByText("Resumo de Ganhos (Global Barbearia)");
    expect(screen.getByTestId("cash-balance")).toHaveTextContent("R$ 0.00");
    expect(button("Abrir Caixa")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Entrada" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Sangria" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Fechar Caixa" })).toBeNull();
  });

  it("shows the four rules with their asterisks as written", () => {
    renderView();
    expect(screen.getByText("Gorjetas (caixinha) adicionadas na visita são destinadas **100% ao profissional** responsável.")).toBeInTheDocument();
    expect(screen.getAllByRole("listitem")).toHaveLength(4);
  });
});

describe("per-professional table", () => {
  it("computes Total a Receber as commission + tips - withdrawals, a negative with its sign", async () => {
    renderView();
    const table = (await screen.findByText("Detalhamento por Profissional (Mês Comercial)")).closest("section")!;
    const rows = within(table).getAllByRole("row").slice(1);
    expect(rows.map((r) => r.lastElementChild?.textContent)).toEqual(["R$ 85.00", "R$ -25.50"]);
  });
});

describe("debits panel", () => {
  it.each([
    ["Pendentes", "pending", "Nenhum débito pendente encontrado. 🎉"],
    ["Quitados", "settled", "Nenhum débito quitado encontrado."],
    ["Todos", null, "Nenhum registro de débito encontrado."],
  ])("%s asks for %s and says so when empty", async (label, status, empty) => {
    debitsByStatus = {};
    renderView();
    await userEvent.click(button(label));
    expect(await screen.findByText(empty)).toBeInTheDocument();
    expect(argsOf("get_cash_debits").slice(-1)[0]).toEqual({ filterUserId: null, filterStatus: status });
    expect(button(label)).toHaveAttribute("aria-pressed", "true");
  });

  it("settles a pending debit, then reloads debits and summary; a settled one shows who and when", async () => {
    renderView();
    await userEvent.click(button("Todos"));
    expect(await screen.findByText(/^Por Lumo Varest em \d\d\/\d\d\/\d\d/)).toBeInTheDocument();
    const before = bridge.commands().length;
    await userEvent.click(button("Dar Baixa"));
    expect(await screen.findByText("Débito baixado com sucesso!")).toBeInTheDocument();
    expect(argsOf("settle_cash_debit")).toEqual([{ debitId: "d1", settledBy: "u-admin" }]);
    await waitFor(() => expect(bridge.commands().slice(before)).toEqual(["settle_cash_debit", "get_cash_debits", "get_commission_summary"]));
  });

  it("shows the command's refusal of a settlement, or its own text when empty", async () => {
    bridge.handle("settle_cash_debit", () => {
      throw "";
    });
    renderView();
    await userEvent.click(await screen.findByRole("button", { name: "Dar Baixa" }));
    expect(await screen.findByText("Erro ao dar baixa no débito.")).toBeInTheDocument();
  });
});

describe("movement form", () => {
  async function fillMovement(amount: string, description: string) {
    await userEvent.type(screen.getByLabelText("Valor (R$)"), amount);
    await userEvent.type(screen.getByLabelText("Descrição / Motivo"), description);
  }

  it.each([
    ["withdrawal", "Sangria", "🔴 Registrar Sangria", "Confirmar Sangria", "Ex: Almoço, combustível, despesa pessoal...", "Retirada registrada com sucesso!"],
    ["entry", "Entrada", "🟢 Registrar Entrada", "Confirmar Entrada", "Ex: Compra de toalhas descartáveis", "Entrada registrada com sucesso!"],
  ])("records a %s for the current user, closes and reloads", async (type, opener, title, submit, placeholder, toastText) => {
    const { props: p } = renderView({ currentUser: BARBER });
    await userEvent.click(button(opener));
    expect(screen.getByRole("heading", { name: title })).toBeInTheDocument();
    expect(screen.getByLabelText("Descrição / Motivo")).toHaveAttribute("placeholder", placeholder);
    expect(screen.getByRole("dialog")).toHaveTextContent("Rui Lima");
    expect(screen.getByRole("dialog")).toHaveTextContent("Barbeiro");
    await fillMovement("25.5", "Almoço");
    const before = bridge.commands().length;
    await userEvent.click(button(submit));

    expect(await screen.findByText(toastText)).toBeInTheDocument();
    expect(argsOf("create_cash_transaction")).toEqual([
      { registerId: "reg-1", transactionType: type, amount: 25.5, description: "Almoço", userId: "u-rui" },
    ]);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(p.onCloseTransactionModalDirectly).toHaveBeenCalledTimes(1);
    expect(p.onRefreshData).toHaveBeenCalledTimes(1);
    await waitFor(() =>
      expect(bridge.commands().slice(before)).toEqual(["get_cash_status", "create_cash_transaction", "get_commission_summary", "get_cash_debits"]),
    );
  });

  it("switches its type while open", async () => {
    renderView();
    await userEvent.click(button("Entrada"));
    await userEvent.click(button("Saída (Sangria)"));
    expect(screen.getByRole("heading", { name: "🔴 Registrar Sangria" })).toBeInTheDocument();
    expect(button("Confirmar Sangria")).toBeInTheDocument();
  });

  it("with no open register says so, records nothing and stays open with its contents", async () => {
    bridge.handle("get_cash_status", () => null);
    const { props: p } = renderView();
    await userEvent.click(button("Sangria"));
    await fillMovement("10", "Almoço");
    await userEvent.click(button("Confirmar Sangria"));
    expect(await screen.findByText("Nenhum caixa aberto encontrado.")).toBeInTheDocument();
    expect(bridge.commands()).not.toContain("create_cash_transaction");
    expect(screen.getByLabelText("Valor (R$)")).toHaveValue(10);
    expect(screen.getByLabelText("Descrição / Motivo")).toHaveValue("Almoço");
    expect(p.onRefreshData).not.toHaveBeenCalled();
  });

  it("shows a refusal, or its own text when the refusal is empty, and keeps the form", async () => {
    bridge.handle("create_cash_transaction", () => {
      throw "";
    });
    renderView();
    await userEvent.click(button("Entrada"));
    await fillMovement("10", "Toalhas");
    await userEvent.click(button("Confirmar Entrada"));
    expect(await screen.findByText("Erro ao registrar movimentação.")).toBeInTheDocument();
    expect(screen.getByRole("dialog")).toBeInTheDocument();
  });

  it("opens at the root's request with its type, and its close button tells the root", async () => {
    const { props: p, rerender } = renderView();
    expect(screen.queryByRole("dialog")).toBeNull();
    rerender({ showTransactionModalDirectly: true, preSelectedTransactionType: "withdrawal" });
    expect(screen.getByRole("heading", { name: "🔴 Registrar Sangria" })).toBeInTheDocument();
    await userEvent.click(button("Fechar"));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(p.onCloseTransactionModalDirectly).toHaveBeenCalledTimes(1);
  });
});

describe("opening form", () => {
  it("opens at the root's request and sends the float as a number", async () => {
    const { props: p } = renderView({ cashOpen: false, cashAmount: 0, showOpenCashModalDirectly: true });
    expect(screen.getByRole("heading", { name: "Abertura de Caixa Diário" })).toBeInTheDocument();
    expect(screen.getByLabelText("Fundo de Troco Inicial (R$)")).toHaveValue(100);
    await userEvent.click(button("Confirmar e Iniciar Caixa"));
    expect(await screen.findByText("Caixa aberto com sucesso!")).toBeInTheDocument();
    expect(argsOf("open_cash_register")).toEqual([{ openedBy: "u-admin", initialAmount: 100 }]);
    expect(p.onCloseOpenCashModalDirectly).toHaveBeenCalledTimes(1);
    expect(p.onRefreshData).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("keeps the form open with the command's refusal", async () => {
    bridge.handle("open_cash_register", () => {
      throw "Já existe um caixa aberto.";
    });
    renderView({ cashOpen: false, cashAmount: 0 });
    await userEvent.click(button("Abrir Caixa"));
    await userEvent.click(button("Confirmar e Iniciar Caixa"));
    expect(await screen.findByText("Já existe um caixa aberto.")).toBeInTheDocument();
    expect(screen.getByRole("dialog")).toBeInTheDocument();
  });
});

describe("amounts the forms refuse", () => {
  const withdrawal: Partial<CashFlowViewProps> = { showTransactionModalDirectly: true, preSelectedTransactionType: "withdrawal" };
  const entry: Partial<CashFlowViewProps> = { showTransactionModalDirectly: true };
  const opening: Partial<CashFlowViewProps> = { cashOpen: false, showOpenCashModalDirectly: true };
  it.each([
    ["a withdrawal of -50", withdrawal, "Valor (R$)", "-50", "Confirmar Sangria", "O valor deve ser maior que zero."],
    ["an entry of 0", entry, "Valor (R$)", "0", "Confirmar Entrada", "O valor deve ser maior que zero."],
    ["a float of -10", opening, "Fundo de Troco Inicial (R$)", "-10", "Confirmar e Iniciar Caixa", "O fundo de troco não pode ser negativo."],
  ])("%s: says so, sends nothing and keeps the form", async (_case, over, label, amount, submit, refusal) => {
    renderView(over);
    fireEvent.change(screen.getByLabelText(label), { target: { value: amount } });
    const description = screen.queryByLabelText("Descrição / Motivo");
    if (description) fireEvent.change(description, { target: { value: "Almoço" } });
    await userEvent.click(button(submit));
    expect(await screen.findByText(refusal)).toBeInTheDocument();
    expect(bridge.commands()).not.toContain("get_cash_status");
    expect(bridge.commands()).not.toContain("open_cash_register");
    expect(screen.getByLabelText(label)).toHaveValue(Number(amount));
  });

  it("opens the register with a float of 0", async () => {
    renderView({ cashOpen: false, cashAmount: 0, showOpenCashModalDirectly: true });
    fireEvent.change(screen.getByLabelText("Fundo de Troco Inicial (R$)"), { target: { value: "0" } });
    await userEvent.click(button("Confirmar e Iniciar Caixa"));
    expect(await screen.findByText("Caixa aberto com sucesso!")).toBeInTheDocument();
    expect(argsOf("open_cash_register")).toEqual([{ openedBy: "u-admin", initialAmount: 0 }]);
  });
});

describe("report", () => {
  const printed = () => document.getElementById("print-portal-root");

  it("for a professional asks for their own figures only, with no scope or professional list", async () => {
    renderView({ currentUser: BARBER });
    await userEvent.click(button("Imprimir Relatório (PDF)"));
    expect(screen.getByRole("heading", { name: "Configurar Relatório (PDF)" })).toBeInTheDocument();
    expect(within(screen.getByRole("dialog")).queryByRole("button", { name: "Todos" })).toBeNull();
    expect(screen.queryByLabelText("Selecione o Profissional")).toBeNull();
    await userEvent.click(button("Gerar e Imprimir Relatório"));
    await waitFor(() => expect(argsOf("get_custom_report")).toHaveLength(1));
    expect(argsOf("get_custom_report")[0].filterUserId).toBe("u-rui");
  });

  it("prints all professionals into the body beside the root, 500 ms after the reply", async () => {
    const print = vi.spyOn(window, "print").mockImplementation(() => {});
    renderView();
    await userEvent.click(button("Imprimir Relatório (PDF)"));
    await userEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Todos" }));
    expect(screen.queryByLabelText("Selecione o Profissional")).toBeNull();

    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    fireEvent.click(button("Gerar e Imprimir Relatório"));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(printed()).not.toBeNull();
    expect(argsOf("get_custom_report")[0].filterUserId).toBeNull();
    expect(screen.queryByRole("heading", { name: "Configurar Relatório (PDF)" })).toBeNull();
    expect(printed()!.parentElement).toBe(document.body);
    const sheet = printed()!.textContent!;
    expect(sheet).toContain("QUIROVANA — GESTÃO PREMIUM");
    expect(sheet).toContain("Período: 10/05/2024 até 10/05/2024");
    expect(sheet).toContain("Profissional: Todos os Profissionais");
    expect(sheet).toContain("Assinatura do Profissional");
    const rows = [...printed()!.querySelectorAll("tbody tr")].map((r) => r.lastElementChild?.textContent);
    expect(rows).toEqual(["R$ 0.00", "R$ 85.00"]);

    expect(print).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(499));
    expect(print).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(print).toHaveBeenCalledTimes(1);
  });

  it("on failure keeps the form, does not print and keeps the previous printout", async () => {
    const print = vi.spyOn(window, "print").mockImplementation(() => {});
    renderView();
    await userEvent.click(button("Imprimir Relatório (PDF)"));
    await userEvent.click(button("Gerar e Imprimir Relatório"));
    await waitFor(() => expect(print).toHaveBeenCalledTimes(1));
    const before = printed()!.innerHTML;

    bridge.handle("get_custom_report", () => {
      throw "";
    });
    await userEvent.click(button("Imprimir Relatório (PDF)"));
    await userEvent.selectOptions(screen.getByLabelText("Período"), "personalizado");
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    fireEvent.click(button("Gerar e Imprimir Relatório"));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByText("Erro ao gerar relatório.")).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "Configurar Relatório (PDF)" })).toBeInTheDocument();
    expect(screen.getByLabelText("Período")).toHaveValue("personalizado");
    expect(printed()!.innerHTML).toBe(before);
    await act(() => vi.advanceTimersByTimeAsync(PRINT_DELAY_MS));
    expect(print).toHaveBeenCalledTimes(1);
  });

  it("blocks the submission while no professional is chosen", async () => {
    renderView();
    await userEvent.click(button("Imprimir Relatório (PDF)"));
    expect(screen.getByLabelText("Selecione o Profissional")).toHaveValue("u-admin");
    await userEvent.selectOptions(screen.getByLabelText("Selecione o Profissional"), "");
    expect(button("Gerar e Imprimir Relatório")).toBeDisabled();
  });
});
