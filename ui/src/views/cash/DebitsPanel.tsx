import { CircleCheckBig, Clock, DollarSign } from "lucide-react";
import { formatMoney } from "../../common/money";
import { DEBIT_FILTERS, EMPTY_DEBITS_TEXT, formatStamp, type DebitFilter } from "./cashRules";
import type { CashDebit } from "./types";

interface DebitsPanelProps {
  debits: CashDebit[];
  filter: DebitFilter;
  admin: boolean;
  /** A settlement is under way. */
  settling: boolean;
  onFilterChange: (filter: DebitFilter) => void;
  onSettle: (debit: CashDebit) => void;
}

/** The withdrawals' personal debits, by status; administrators settle them here. */
export default function DebitsPanel({ debits, filter, admin, settling, onFilterChange, onSettle }: DebitsPanelProps) {
  return (
    <section className="glass-panel rounded-2xl p-5" aria-label="Débitos de Sangria">
      <div className="mb-4 flex flex-wrap items-center justify-between gap-3">
        <h2 className="flex items-center gap-2 text-lg font-bold text-white">
          <DollarSign size={18} className="text-red-400" /> Débitos de Sangria
        </h2>
        <div className="flex gap-1.5">
          {DEBIT_FILTERS.map((f) => (
            <button
              key={f.key}
              type="button"
              aria-pressed={filter === f.key}
              onClick={() => onFilterChange(f.key)}
              className={`rounded-lg border px-3 py-1 text-xs font-semibold transition-colors ${
                filter === f.key ? f.active : "border-border bg-white/5 text-muted hover:text-white"
              }`}
            >
              {f.label}
            </button>
          ))}
        </div>
      </div>

      {debits.length === 0 ? (
        <p className="py-8 text-center text-sm text-muted">{EMPTY_DEBITS_TEXT[filter]}</p>
      ) : (
        <div className="overflow-x-auto">
          <table className="w-full text-left text-sm">
            <thead className="border-b border-border text-xs uppercase tracking-wider text-muted">
              <tr>
                <th className="px-3 py-2">Profissional</th>
                <th className="px-3 py-2">Valor</th>
                <th className="px-3 py-2">Descrição</th>
                <th className="px-3 py-2">Data/Hora</th>
                <th className="px-3 py-2">Status</th>
                {admin && <th className="px-3 py-2 text-right">Ação</th>}
              </tr>
            </thead>
            <tbody>
              {debits.map((debit) => (
                <tr key={debit.id} className="border-b border-border/50 last:border-0">
                  <td className="px-3 py-2.5 font-medium text-white">{debit.user_name}</td>
                  <td className="px-3 py-2.5 font-semibold text-red-400">{formatMoney(debit.amount)}</td>
                  <td className="px-3 py-2.5 text-muted">
                    <span className="block max-w-[200px] truncate" title={debit.description}>
                      {debit.description}
                    </span>
                  </td>
                  <td className="whitespace-nowrap px-3 py-2.5 text-muted">{formatStamp(debit.created_at)}</td>
                  <td className="px-3 py-2.5">
                    {debit.status === "pending" ? (
                      <span className="inline-flex items-center gap-1 rounded-full bg-red-500/15 px-2 py-0.5 text-xs font-semibold text-red-400">
                        <Clock size={12} /> Pendente
                      </span>
                    ) : (
                      <span className="inline-flex items-center gap-1 rounded-full bg-green-500/15 px-2 py-0.5 text-xs font-semibold text-green-400">
                        <CircleCheckBig size={12} /> Quitado
                      </span>
                    )}
                  </td>
                  {admin && (
                    <td className="px-3 py-2.5 text-right">
                      {debit.status === "pending" ? (
                        <button
                          type="button"
                          disabled={settling}
                          onClick={() => onSettle(debit)}
                          className="rounded-lg bg-green-600 px-3 py-1 text-xs font-bold text-white transition-colors hover:bg-green-700 disabled:cursor-not-allowed disabled:opacity-60"
                        >
                          Dar Baixa
                        </button>
                      ) : (
                        <span className="text-[11px] text-muted">
                          {debit.settled_at
                            ? `Por ${debit.settled_by ?? ""} em ${formatStamp(debit.settled_at)}`
                            : "-"}
                        </span>
                      )}
                    </td>
                  )}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}
