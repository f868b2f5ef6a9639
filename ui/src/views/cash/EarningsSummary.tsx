import { Calendar, Scissors, TrendingUp } from "lucide-react";
import { formatMoney } from "../../common/money";
import { amountToReceive, earningsLabels, periodFigures, type SummaryPeriod } from "./cashRules";
import type { CommissionSummary } from "../../common/api";

const PERIODS: readonly { key: SummaryPeriod; title: string }[] = [
  { key: "today", title: " Hoje" },
  { key: "week", title: " Esta Semana" },
  { key: "month", title: " Mês Comercial" },
];

function Line({ label, amount, tone }: { label: string; amount: number; tone: string }) {
  return (
    <div className="flex items-center justify-between gap-3 text-sm">
      <span className="text-muted">{label}</span>
      <span className={`font-semibold ${tone}`}>{formatMoney(amount)}</span>
    </div>
  );
}

/** Earnings of today, the week and the month; for an administrator also the shop's part and each professional's month. */
export default function EarningsSummary({ summary, admin }: { summary: CommissionSummary; admin: boolean }) {
  const labels = earningsLabels(admin);
  return (
    <>
      <section>
        <h2 className="mb-4 flex items-center gap-2 text-lg font-bold text-white">
          <TrendingUp size={20} className="text-primary" /> {labels.heading}
        </h2>
        <div className="grid grid-cols-1 gap-4 md:grid-cols-3">
          {PERIODS.map(({ key, title }) => {
            const figures = periodFigures(summary, key);
            return (
              <div key={key} data-period={key} className="glass-panel glass-card-hover space-y-2.5 rounded-2xl p-5">
                <h3 className="mb-3 flex items-center gap-1.5 text-sm font-bold uppercase tracking-wider text-primary">
                  <Calendar size={16} />
                  {title}
                </h3>
                <Line label="Faturamento Bruto:" amount={figures.revenue} tone="text-white" />
                <Line label={labels.commission} amount={figures.commission} tone="text-primary" />
                <Line label={labels.tips} amount={figures.tips} tone="text-green-400" />
                <Line label={labels.withdrawals} amount={figures.withdrawals} tone="text-red-400" />
                {admin && (
                  <div className="border-t border-border pt-2.5">
                    <Line label="Parc. Barbearia:" amount={figures.shop} tone="text-white" />
                  </div>
                )}
              </div>
            );
          })}
        </div>
      </section>

      {admin && summary.barber_breakdown.length > 0 && (
        <section className="glass-panel rounded-2xl p-5">
          <h2 className="mb-4 flex items-center gap-2 text-lg font-bold text-white">
            <Scissors size={18} className="text-primary" /> Detalhamento por Profissional (Mês Comercial)
          </h2>
          <div className="overflow-x-auto">
            <table className="w-full text-left text-sm">
              <thead className="border-b border-border text-xs uppercase tracking-wider text-muted">
                <tr>
                  <th className="px-3 py-2">Profissional</th>
                  <th className="px-3 py-2 text-right">Fat. Bruto</th>
                  <th className="px-3 py-2 text-right">Comissão Acumulada</th>
                  <th className="px-3 py-2 text-right">Sangrias</th>
                  <th className="px-3 py-2 text-right">Gorjetas</th>
                  <th className="px-3 py-2 text-right">Total a Receber</th>
                </tr>
              </thead>
              <tbody>
                {summary.barber_breakdown.map((row) => (
                  <tr key={row.user_id} className="border-b border-border/50 last:border-0">
                    <td className="px-3 py-2.5 font-medium text-white">{row.user_name}</td>
                    <td className="px-3 py-2.5 text-right text-white">{formatMoney(row.month_revenue)}</td>
                    <td className="px-3 py-2.5 text-right text-primary">{formatMoney(row.month_commission)}</td>
                    <td className="px-3 py-2.5 text-right text-red-400">{formatMoney(row.month_withdrawals)}</td>
                    <td className="px-3 py-2.5 text-right text-green-400">{formatMoney(row.month_tips)}</td>
                    <td className="px-3 py-2.5 text-right font-bold text-white">
                      {formatMoney(
                        amountToReceive({
                          commission: row.month_commission,
                          tips: row.month_tips,
                          withdrawals: row.month_withdrawals,
                        }),
                      )}
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        </section>
      )}
    </>
  );
}
