import type { FormEvent, ReactNode } from "react";
import { ChevronDown } from "lucide-react";
import type { User } from "../../../common/api";
import ModalFrame, { FIELD_CLASS, LABEL_CLASS } from "../ModalFrame";
import { REPORT_PERIODS, type ReportPeriod } from "./reportBounds";
import type { CashReportState } from "./useCashReport";

interface ReportFormProps {
  report: CashReportState;
  users: User[];
}

/** A list drawn like the other fields (the toolkit's own list look is white on white here). */
function SelectBox({ children }: { children: ReactNode }) {
  return (
    <div className="relative">
      {children}
      <ChevronDown size={16} className="pointer-events-none absolute right-3 top-1/2 -translate-y-1/2 text-muted" />
    </div>
  );
}

const SELECT_CLASS = `${FIELD_CLASS} appearance-none pr-10`;

/** "Configurar Relatório (PDF)": whose figures and which period go into the printed statement. */
export default function ReportForm({ report, users }: ReportFormProps) {
  const scopeButton = "flex-1 rounded-xl border py-2.5 text-sm font-semibold transition-colors";
  const chosen = "border-primary bg-primary text-background";
  const plain = "border-border bg-white/5 text-muted hover:text-white";
  const blocked = report.generating || (report.scope === "individual" && report.professional === "");

  return (
    <ModalFrame
      title="Configurar Relatório (PDF)"
      width="max-w-md"
      onClose={() => report.setFormShown(false)}
      onSubmit={(event: FormEvent) => {
        event.preventDefault();
        void report.generate();
      }}
    >
      {report.admin && (
        <div>
          <span className={LABEL_CLASS}>Profissional</span>
          <div className="flex gap-3">
            <button
              type="button"
              aria-pressed={report.scope === "individual"}
              onClick={() => report.setScope("individual")}
              className={`${scopeButton} ${report.scope === "individual" ? chosen : plain}`}
            >
              Individual
            </button>
            <button
              type="button"
              aria-pressed={report.scope === "todos"}
              onClick={() => report.setScope("todos")}
              className={`${scopeButton} ${report.scope === "todos" ? chosen : plain}`}
            >
              Todos
            </button>
          </div>
        </div>
      )}

      {report.admin && report.scope === "individual" && (
        <div>
          <label htmlFor="report-professional" className={LABEL_CLASS}>
            Selecione o Profissional
          </label>
          <SelectBox>
            <select
              id="report-professional"
              required
              value={report.professional}
              onChange={(e) => report.setProfessional(e.target.value)}
              className={SELECT_CLASS}
            >
              <option value="">Selecione...</option>
              {users.map((user) => (
                <option key={user.id} value={user.id}>
                  {user.name}
                </option>
              ))}
            </select>
          </SelectBox>
        </div>
      )}

      <div>
        <label htmlFor="report-period" className={LABEL_CLASS}>
          Período
        </label>
        <SelectBox>
          <select
            id="report-period"
            required
            value={report.period}
            onChange={(e) => report.setPeriod(e.target.value as ReportPeriod)}
            className={SELECT_CLASS}
          >
            {REPORT_PERIODS.map((p) => (
              <option key={p.key} value={p.key}>
                {p.label}
              </option>
            ))}
          </select>
        </SelectBox>
      </div>

      {report.period === "personalizado" && (
        <div className="flex gap-3">
          <div className="flex-1">
            <label htmlFor="report-first-day" className={LABEL_CLASS}>
              Data Início
            </label>
            <input
              id="report-first-day"
              type="date"
              required
              value={report.firstDay}
              onChange={(e) => report.setFirstDay(e.target.value)}
              className={FIELD_CLASS}
            />
          </div>
          <div className="flex-1">
            <label htmlFor="report-last-day" className={LABEL_CLASS}>
              Data Fim
            </label>
            <input
              id="report-last-day"
              type="date"
              required
              value={report.lastDay}
              onChange={(e) => report.setLastDay(e.target.value)}
              className={FIELD_CLASS}
            />
          </div>
        </div>
      )}

      <button
        type="submit"
        disabled={blocked}
        className="w-full rounded-xl bg-primary py-3 text-sm font-bold text-background transition-colors hover:bg-primary-dark disabled:cursor-not-allowed disabled:opacity-50"
      >
        {report.generating ? "Gerando Relatório..." : "Gerar e Imprimir Relatório"}
      </button>
    </ModalFrame>
  );
}
