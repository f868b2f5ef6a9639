import { useCallback, useEffect, useRef, useState } from "react";
import { getCustomReport, type CustomReport, type User } from "../../../common/api";
import { useFormSubmit } from "../../../common/useFormSubmit";
import { localDateText, reportBounds, type ReportPeriod } from "./reportBounds";

export type ReportScope = "individual" | "todos";

/** The print dialog opens this long after the report arrives, once the printout is in the document. */
export const PRINT_DELAY_MS = 500;


/**
 * The report form's choices, the last report and its printing, kept by the cash view so the choices
 * survive the form being closed.
 */
export function useCashReport(currentUser: User) {
  const admin = currentUser.role === "admin";
  const [formShown, setFormShown] = useState(false);
  const [chosenScope, setScope] = useState<ReportScope>("individual");
  const [chosenProfessional, setProfessional] = useState(currentUser.id);
  const [period, setPeriod] = useState<ReportPeriod>("hoje");
  const [firstDay, setFirstDay] = useState(() => localDateText(new Date()));
  const [lastDay, setLastDay] = useState(() => localDateText(new Date()));
  const [report, setReport] = useState<CustomReport | null>(null);
  const [issuedAt, setIssuedAt] = useState("");
  const { busy: generating, submit } = useFormSubmit("Erro ao gerar relatório.");
  const printTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  // A professional's report always covers that professional alone.
  const scope: ReportScope = admin ? chosenScope : "individual";
  const professional = admin ? chosenProfessional : currentUser.id;

  // Leaving the view before the timer fires must not open a dialog for a printout that is gone.
  useEffect(
    () => () => {
      if (printTimer.current) clearTimeout(printTimer.current);
    },
    [],
  );

  const generate = useCallback(
    () =>
      submit(
        () =>
          getCustomReport({
            filterUserId: scope === "individual" ? professional : null,
            ...reportBounds(period, new Date(), firstDay, lastDay),
          }),
        (reply) => {
          setReport(reply);
          setIssuedAt(new Date().toLocaleString("pt-BR"));
          setFormShown(false);
          if (printTimer.current) clearTimeout(printTimer.current);
          printTimer.current = setTimeout(() => {
            printTimer.current = null;
            window.print();
          }, PRINT_DELAY_MS);
        },
      ),
    [submit, period, firstDay, lastDay, scope, professional],
  );

  return {
    admin,
    formShown,
    setFormShown,
    scope,
    setScope,
    professional,
    setProfessional,
    period,
    setPeriod,
    firstDay,
    setFirstDay,
    lastDay,
    setLastDay,
    report,
    issuedAt,
    generating,
    generate,
  };
}

export type CashReportState = ReturnType<typeof useCashReport>;
