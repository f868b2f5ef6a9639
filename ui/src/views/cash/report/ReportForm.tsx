import type { FormEvent } from "react";
import type { User } from "../../../common/api";
import { GroupCaption, Label, Select, TextInput } from "../../../common/Field";
import { GoldButton } from "../../../common/GoldButton";
import ModalFrame from "../ModalFrame";
import { REPORT_PERIODS, type ReportPeriod } from "./reportBounds";
import type { CashReportState } from "./useCashReport";

interface ReportFormProps {
  report: CashReportState;
  users: User[];
}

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
          <GroupCaption look="caps">Profissional</GroupCaption>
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
          <Label look="caps" htmlFor="report-professional">
            Selecione o Profissional
          </Label>
          <Select
            id="report-professional"
            required
            value={report.professional}
            onChange={(e) => report.setProfessional(e.target.value)}
          >
            <option value="">Selecione...</option>
            {users.map((user) => (
              <option key={user.id} value={user.id}>
                {user.name}
              </option>
            ))}
          </Select>
        </div>
      )}

      <div>
        <Label look="caps" htmlFor="report-period">
          Período
        </Label>
        <Select
          id="report-period"
          required
          value={report.period}
          onChange={(e) => report.setPeriod(e.target.value as ReportPeriod)}
        >
          {REPORT_PERIODS.map((p) => (
            <option key={p.key} value={p.key}>
              {p.label}
            </option>
          ))}
        </Select>
      </div>

      {report.period === "personalizado" && (
        <div className="flex gap-3">
          <div className="flex-1">
            <Label look="caps" htmlFor="report-first-day">
              Data Início
            </Label>
            <TextInput
              id="report-first-day"
              type="date"
              required
              value={report.firstDay}
              onChange={(e) => report.setFirstDay(e.target.value)}
            />
          </div>
          <div className="flex-1">
            <Label look="caps" htmlFor="report-last-day">
              Data Fim
            </Label>
            <TextInput
              id="report-last-day"
              type="date"
              required
              value={report.lastDay}
              onChange={(e) => report.setLastDay(e.target.value)}
            />
          </div>
        </div>
      )}

      <GoldButton
        type="submit"
        disabled={blocked}
        faintWhenDisabled
        className="w-full py-3"
      >
        {report.generating ? "Gerando Relatório..." : "Gerar e Imprimir Relatório"}
      </GoldButton>
    </ModalFrame>
  );
}
