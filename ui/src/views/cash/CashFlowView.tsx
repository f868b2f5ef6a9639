import { useCallback, useEffect, useState } from "react";
import { Award, CircleArrowDown, CircleArrowUp, DollarSign, Play, Printer } from "lucide-react";
import { acceptedAmount, formatMoney } from "../../common/money";
import {
  createCashTransaction,
  getCashDebits,
  getCashStatus,
  getCommissionSummary,
  getUsers,
  openCashRegister,
  settleCashDebit,
  type CashDebit,
  type CommissionSummary,
  type TransactionType,
  type User,
} from "../../common/api";
import { useFormSubmit } from "../../common/useFormSubmit";
import { useToast } from "../../common/toast/ToastProvider";
import { GoldButton } from "../../common/GoldButton";
import {
  debitStatusFilter,
  MOVEMENT_AMOUNT_TEXT,
  movementTexts,
  NEGATIVE_FLOAT_TEXT,
  userFilter,
  type DebitFilter,
} from "./cashRules";
import DebitsPanel from "./DebitsPanel";
import EarningsSummary from "./EarningsSummary";
import MovementForm from "./MovementForm";
import OpenCashForm from "./OpenCashForm";
import PrintedReport, { PRINT_STYLES } from "./report/PrintedReport";
import ReportForm from "./report/ReportForm";
import { useCashReport } from "./report/useCashReport";

export interface CashFlowViewProps {
  cashOpen: boolean;
  cashAmount: number;
  currentUser: User;
  onRefreshData: () => void;
  showOpenCashModalDirectly: boolean;
  onCloseOpenCashModalDirectly: () => void;
  showTransactionModalDirectly: boolean;
  onCloseTransactionModalDirectly: () => void;
  preSelectedTransactionType: TransactionType;
  onCloseCash: () => void;
}

const RULES = [
  "As comissões são calculadas sobre o **valor bruto** do serviço cadastrado.",
  "Taxas de maquininha de cartão ou intermediadores de pagamento são integralmente suportadas pela **barbearia**.",
  "Gorjetas (caixinha) adicionadas na visita são destinadas **100% ao profissional** responsável.",
  "Sangrias geram **débitos pessoais** que devem ser quitados no fechamento do dia, semana ou mês.",
];

/**
 * The cash register of the day: its balance and movements, the withdrawals' debits, the earnings of
 * today, the week and the month, and the printed statement that closes a period.
 */
export default function CashFlowView(props: CashFlowViewProps) {
  const { cashOpen, cashAmount, currentUser, onRefreshData } = props;
  const { onCloseOpenCashModalDirectly, onCloseTransactionModalDirectly } = props;
  const { showOpenCashModalDirectly, showTransactionModalDirectly, preSelectedTransactionType } = props;
  const toast = useToast();
  const admin = currentUser.role === "admin";
  const filterUserId = userFilter(currentUser);

  const [openFormOpenedHere, setOpenFormOpenedHere] = useState(false);
  /** The movement type the view itself chose (its buttons, the form's switch); null until then. */
  const [typeChosenHere, setTypeChosenHere] = useState<TransactionType | null>(null);
  const [floatText, setFloatText] = useState("100.00");
  const [amountText, setAmountText] = useState("");
  const [descriptionText, setDescriptionText] = useState("");
  const [summary, setSummary] = useState<CommissionSummary | null>(null);
  const [debits, setDebits] = useState<CashDebit[]>([]);
  const [debitFilter, setDebitFilter] = useState<DebitFilter>("pending");
  const [users, setUsers] = useState<User[]>([]);
  const report = useCashReport(currentUser);
  const opening = useFormSubmit("Erro ao abrir caixa.");
  const recording = useFormSubmit("Erro ao registrar movimentação.");
  const settling = useFormSubmit("Erro ao dar baixa no débito.");

  // A form shows while the root asks for it (the dashboard's shortcuts, the function keys) or the
  // view's own button opened it; closing it ends both.
  const openFormShown = openFormOpenedHere || showOpenCashModalDirectly;
  const movementShown = typeChosenHere !== null || showTransactionModalDirectly;
  const movementType = typeChosenHere ?? preSelectedTransactionType;

  // Each load applies its reply when it arrives; a failure only reaches the console.
  const loadSummary = useCallback(
    () =>
      getCommissionSummary({ filterUserId }).then(setSummary, (error) =>
        console.error("Erro ao carregar comissões:", error),
      ),
    [filterUserId],
  );

  const loadDebits = useCallback(
    () =>
      getCashDebits({ filterUserId, filterStatus: debitStatusFilter(debitFilter) }).then(
        setDebits,
        (error) => console.error("Erro ao carregar débitos:", error),
      ),
    [filterUserId, debitFilter],
  );

  const loadUsers = useCallback(
    () => getUsers().then(setUsers, (error) => console.error("Erro ao carregar barbeiros:", error)),
    [],
  );

  // The three loads start together on mount and again when the balance or the user changes;
  // the debits also follow their filter.
  useEffect(() => {
    void loadSummary();
    void loadUsers();
  }, [loadSummary, loadUsers, cashAmount, currentUser]);
  useEffect(() => {
    void loadDebits();
  }, [loadDebits, cashAmount, currentUser]);

  function closeOpenForm() {
    setOpenFormOpenedHere(false);
    onCloseOpenCashModalDirectly();
  }

  function closeMovementForm() {
    setTypeChosenHere(null);
    onCloseTransactionModalDirectly();
  }

  function startMovement(type: TransactionType) {
    setTypeChosenHere(type);
  }

  function openRegister() {
    const initialAmount = acceptedAmount(floatText, "zeroOrMore");
    if (initialAmount === null) {
      toast.error(NEGATIVE_FLOAT_TEXT);
      return;
    }
    void opening.submit(
      () => openCashRegister({ openedBy: currentUser.id, initialAmount }),
      () => {
        toast.success("Caixa aberto com sucesso!");
        closeOpenForm();
        onRefreshData();
        void loadSummary();
      },
    );
  }

  function recordMovement() {
    const amount = acceptedAmount(amountText, "aboveZero");
    if (amount === null) {
      toast.error(MOVEMENT_AMOUNT_TEXT);
      return;
    }
    const type = movementType;
    void recording.submit(
      async () => {
        const registerId = await getCashStatus();
        if (registerId == null) return false;
        await createCashTransaction({
          registerId,
          transactionType: type,
          amount,
          description: descriptionText,
          userId: currentUser.id,
        });
        return true;
      },
      (recorded) => {
        if (!recorded) {
          toast.error("Nenhum caixa aberto encontrado.");
          return;
        }
        toast.success(movementTexts(type).success);
        setAmountText("");
        setDescriptionText("");
        closeMovementForm();
        onRefreshData();
        void loadSummary();
        void loadDebits();
      },
    );
  }

  function settle(debit: CashDebit) {
    void settling.submit(
      () => settleCashDebit({ debitId: debit.id, settledBy: currentUser.id }),
      () => {
        toast.success("Débito baixado com sucesso!");
        void loadDebits();
        void loadSummary();
      },
    );
  }

  return (
    // The forms stay outside the animated area: its transform would pin their fixed layer to the
    // view instead of the window.
    <div className="h-full" data-view="cash">
      <style>{PRINT_STYLES}</style>
      <div className="h-full space-y-6 overflow-y-auto p-8 animate-fade-in">
        <header className="flex flex-wrap items-end justify-between gap-4 border-b border-border pb-6">
          <div>
            <h1 className="text-3xl font-bold text-white">Fluxo de Caixa &amp; Ganhos</h1>
            <p className="mt-1 text-sm text-muted">
              Controle de entradas, saídas, fechamentos e divisões de comissões.
            </p>
          </div>
          <div className="flex gap-3">
            <button
              type="button"
              onClick={() => report.setFormShown(true)}
              className="flex items-center gap-2 rounded-xl border border-primary/50 px-4 py-2.5 text-sm font-semibold text-primary transition-colors hover:bg-primary/10"
            >
              <Printer size={16} /> Imprimir Relatório (PDF)
            </button>
            {cashOpen && admin && (
              <button
                type="button"
                onClick={props.onCloseCash}
                className="rounded-xl bg-red-600 px-4 py-2.5 text-sm font-bold text-white transition-colors hover:bg-red-700"
              >
                Fechar Caixa
              </button>
            )}
          </div>
        </header>

        <div className="grid grid-cols-1 gap-6 lg:grid-cols-3">
          <section className="glass-panel flex flex-col rounded-2xl p-6" aria-label="Saldo Físico em Caixa">
            <span className="text-xs font-semibold uppercase tracking-wider text-muted">Saldo Físico em Caixa</span>
            <div className="mt-3 flex items-center gap-3">
              <div className="flex h-11 w-11 items-center justify-center rounded-xl bg-primary/15 text-primary">
                <DollarSign size={22} />
              </div>
              <span className="text-3xl font-bold text-white" data-testid="cash-balance">
                {formatMoney(cashAmount)}
              </span>
            </div>
            <p className="mt-2 text-xs text-muted">Troco físico total disponível no momento.</p>
            <div className="mt-auto pt-5">
              {cashOpen ? (
                <div className="flex gap-3">
                  <button
                    type="button"
                    onClick={() => startMovement("entry")}
                    className="flex flex-1 items-center justify-center gap-2 rounded-xl bg-green-600 py-2.5 text-sm font-bold text-white transition-colors hover:bg-green-700"
                  >
                    <CircleArrowDown size={16} /> Entrada
                  </button>
                  <button
                    type="button"
                    onClick={() => startMovement("withdrawal")}
                    className="flex flex-1 items-center justify-center gap-2 rounded-xl bg-red-600 py-2.5 text-sm font-bold text-white transition-colors hover:bg-red-700"
                  >
                    <CircleArrowUp size={16} /> Sangria
                  </button>
                </div>
              ) : (
                <GoldButton
                  type="button"
                  onClick={() => setOpenFormOpenedHere(true)}
                  className="flex w-full items-center justify-center gap-2 py-2.5"
                >
                  <Play size={16} /> Abrir Caixa
                </GoldButton>
              )}
            </div>
          </section>

          <section className="glass-panel rounded-2xl p-6 lg:col-span-2">
            <h2 className="flex items-center gap-2 text-lg font-bold text-white">
              <Award size={20} className="text-primary" /> Regras de Divisão &amp; Taxas
            </h2>
            <ul className="mt-4 list-disc space-y-2 pl-5 text-sm text-muted">
              {RULES.map((rule) => (
                <li key={rule}>{rule}</li>
              ))}
            </ul>
          </section>
        </div>

        {summary && <EarningsSummary summary={summary} admin={admin} />}

        <DebitsPanel
          debits={debits}
          filter={debitFilter}
          admin={admin}
          onFilterChange={setDebitFilter}
          settling={settling.busy}
          onSettle={settle}
        />
      </div>

      {openFormShown && (
        <OpenCashForm
          floatText={floatText}
          onFloatTextChange={setFloatText}
          busy={opening.busy}
          onSubmit={openRegister}
          onClose={closeOpenForm}
        />
      )}
      {movementShown && (
        <MovementForm
          type={movementType}
          currentUser={currentUser}
          amountText={amountText}
          descriptionText={descriptionText}
          onTypeChange={setTypeChosenHere}
          onAmountTextChange={setAmountText}
          onDescriptionTextChange={setDescriptionText}
          busy={recording.busy}
          onSubmit={recordMovement}
          onClose={closeMovementForm}
        />
      )}
      {report.formShown && <ReportForm report={report} users={users} />}
      {report.report && (
        <PrintedReport report={report.report} issuedBy={currentUser.name} issuedAt={report.issuedAt} />
      )}
    </div>
  );
}
