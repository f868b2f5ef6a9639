import type { ReactNode } from "react";
import {
  CircleArrowDown,
  CircleArrowUp,
  DollarSign,
  Gift,
  Play,
  Plus,
  Scissors,
  Search,
  TrendingUp,
  type LucideIcon,
} from "lucide-react";
import { formatMoney } from "../../common/money";
import type { Client, DashboardMetrics } from "../../common/api";
import { GoldButton } from "../../common/GoldButton";
import { upcomingBirthdays, whenLabel } from "./birthdays";

export interface DashboardViewProps {
  metrics: DashboardMetrics;
  cashOpen: boolean;
  currentUserRole: string;
  clients: Client[];
  onNavigateToClients: () => void;
  onNavigateToClientsAndRegister: () => void;
  onOpenCashModal: () => void;
  onOpenWithdrawalModal: () => void;
  onOpenEntryModal: () => void;
  onCloseCash: () => void;
}

function KeyCap({ children }: { children: ReactNode }) {
  return <kbd className="rounded border border-border bg-background/70 px-1.5 py-0.5 font-mono text-[10px] text-primary">{children}</kbd>;
}

function FigureCard(props: { label: string; figure: string; note: string; icon: LucideIcon }) {
  const Icon = props.icon;
  return (
    <div className="glass-panel flex items-start justify-between rounded-2xl p-5 shadow-premium">
      <div className="min-w-0">
        <p className="text-[11px] font-semibold uppercase tracking-wider text-muted">{props.label}</p>
        <p className="mt-2 truncate text-2xl font-bold text-white">{props.figure}</p>
        <p className="mt-1 text-xs text-muted">{props.note}</p>
      </div>
      <div className="flex h-11 w-11 shrink-0 items-center justify-center rounded-xl bg-primary/10 text-primary">
        <Icon size={20} />
      </div>
    </div>
  );
}

function Panel({ title, icon, children }: { title: string; icon?: ReactNode; children: ReactNode }) {
  return (
    <section className="glass-panel rounded-2xl p-5">
      <h2 className="mb-4 flex items-center gap-2 text-sm font-semibold text-white">
        {icon}
        {title}
      </h2>
      {children}
    </section>
  );
}

const WHEN_CLASS = ["bg-green-500/15 text-green-400", "bg-primary/15 text-primary"];

/** The first screen after a login: the open register's figures, next birthdays, quick actions. */
export default function DashboardView(props: DashboardViewProps) {
  const { metrics, cashOpen } = props;
  const birthdays = upcomingBirthdays(props.clients);

  return (
    <div className="h-full space-y-6 overflow-y-auto p-6 animate-fade-in" data-view="dashboard">
      <header className="flex flex-wrap items-end justify-between gap-4 border-b border-border pb-5">
        <div>
          <h1 className="text-2xl font-bold text-white">Painel do Dia</h1>
          <p className="mt-1 text-sm text-muted">Acompanhamento das atividades e métricas financeiras locais.</p>
        </div>
        <div className="flex flex-wrap items-center gap-3">
          <span
            data-testid="cash-pill"
            className={`flex items-center gap-2 rounded-full border px-3 py-1.5 text-xs font-semibold ${
              cashOpen ? "border-green-500/30 bg-green-500/10 text-green-400" : "border-yellow-500/30 bg-yellow-500/10 text-yellow-400"
            }`}
          >
            <span className={`h-2 w-2 rounded-full ${cashOpen ? "animate-pulse bg-green-400" : "bg-yellow-400"}`} />
            Caixa {cashOpen ? "Aberto" : "Fechado"}
          </span>
          <span className="flex items-center gap-1.5 rounded-lg border border-border bg-card/60 px-2.5 py-1.5 text-[11px] text-muted">
            Teclado: <KeyCap>F2 Buscar</KeyCap> | <KeyCap>F5 Caixa</KeyCap>
          </span>
        </div>
      </header>

      <div className="grid grid-cols-1 gap-6 sm:grid-cols-3">
        {/* The figures carry no previous day to compare with, so the revenue card only says what it counts. */}
        <FigureCard label="Faturamento Hoje" figure={formatMoney(metrics.total_revenue)} note="Vendas do caixa aberto" icon={DollarSign} />
        <FigureCard label="Atendimentos" figure={`${metrics.visits_count} cortes`} note="Realizados localmente" icon={Scissors} />
        <FigureCard label="Saldo em Caixa" figure={formatMoney(metrics.cash_amount)} note="Dinheiro físico + PIX" icon={TrendingUp} />
      </div>

      <div className="grid grid-cols-1 gap-6 md:grid-cols-2">
        <div className="space-y-6">
          <Panel title="Atalho Rápido: Buscar Cliente">
            <div className="flex gap-3">
              <button
                type="button"
                onClick={props.onNavigateToClients}
                className="flex min-w-0 flex-1 items-center gap-3 rounded-xl border border-border bg-background/60 px-4 py-3 text-left text-sm text-muted transition-colors hover:border-primary/50 hover:text-white"
              >
                <Search size={16} className="shrink-0" />
                <span className="flex-1 truncate">Buscar cliente existente...</span>
                <KeyCap>F2</KeyCap>
              </button>
              <GoldButton
                type="button"
                onClick={props.onNavigateToClientsAndRegister}
                className="flex items-center gap-2 px-4 py-3"
              >
                <Plus size={16} /> Cadastrar
              </GoldButton>
            </div>
          </Panel>

          <Panel title="Próximos Aniversariantes" icon={<Gift size={16} className="text-primary" />}>
            {birthdays.length === 0 ? (
              <p className="py-6 text-center text-sm text-muted">Nenhum cliente cadastrado com data de nascimento.</p>
            ) : (
              <table className="w-full text-left text-sm" data-testid="birthdays">
                <thead>
                  <tr className="border-b border-border text-[11px] uppercase tracking-wider text-muted">
                    <th className="pb-2 font-semibold">Cliente</th>
                    <th className="pb-2 font-semibold">Telefone</th>
                    <th className="pb-2 font-semibold">Data (DD/MM)</th>
                    <th className="pb-2 text-right font-semibold">Quando</th>
                  </tr>
                </thead>
                <tbody>
                  {birthdays.map((row) => (
                    <tr key={row.client.id} className="border-b border-border/50 last:border-0">
                      <td className="max-w-[10rem] truncate py-2.5 pr-2 font-medium text-white">{row.client.name}</td>
                      <td className="py-2.5 pr-2 font-mono text-xs text-muted">{row.client.phone}</td>
                      <td className="py-2.5 pr-2 text-white">{row.date}</td>
                      <td className="py-2.5 text-right">
                        <span
                          className={`inline-block whitespace-nowrap rounded-full px-2.5 py-0.5 text-xs font-semibold ${
                            WHEN_CLASS[row.daysLeft] ?? "bg-white/5 text-muted"
                          }`}
                        >
                          {whenLabel(row.daysLeft)}
                        </span>
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            )}
          </Panel>
        </div>

        <div>
          <Panel title="Controles Rápidos do Caixa">
            {cashOpen ? (
              <div className="space-y-3">
                <div className="grid grid-cols-2 gap-3">
                  <button
                    type="button"
                    onClick={props.onOpenEntryModal}
                    className="flex items-center justify-center gap-2 rounded-xl border border-green-500/30 bg-green-500/10 py-3 text-sm font-semibold text-green-400 transition-colors hover:bg-green-500/20"
                  >
                    <CircleArrowDown size={16} /> Entrada
                  </button>
                  <button
                    type="button"
                    onClick={props.onOpenWithdrawalModal}
                    className="flex items-center justify-center gap-2 rounded-xl border border-red-500/30 bg-red-500/10 py-3 text-sm font-semibold text-red-400 transition-colors hover:bg-red-500/20"
                  >
                    <CircleArrowUp size={16} /> Sangria
                  </button>
                </div>
                {props.currentUserRole === "admin" && (
                  <button
                    type="button"
                    onClick={props.onCloseCash}
                    className="w-full rounded-xl border border-red-500/50 py-3 text-sm font-semibold text-red-400 transition-colors hover:bg-red-500/10"
                  >
                    Fechar Caixa
                  </button>
                )}
              </div>
            ) : (
              <GoldButton
                type="button"
                onClick={props.onOpenCashModal}
                className="flex w-full items-center justify-center gap-2 py-3"
              >
                <Play size={16} /> Abrir Caixa (F5)
              </GoldButton>
            )}
          </Panel>
        </div>
      </div>
    </div>
  );
}
