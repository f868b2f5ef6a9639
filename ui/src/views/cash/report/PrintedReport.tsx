import { createPortal } from "react-dom";
import { formatMoney } from "../../../common/money";
import { amountToReceive } from "../cashRules";
import type { CustomReport } from "../types";
import { boundDayText } from "./reportBounds";

export const PRINT_PORTAL_ID = "print-portal-root";

/**
 * What the printer gets: the print rules hide everything else in the body and show this block
 * alone. On the screen it is never displayed.
 */
export const PRINT_STYLES = `
#${PRINT_PORTAL_ID} { display: none; }
@media print {
  html, body {
    background: #fff !important;
    height: auto !important;
    overflow: visible !important;
  }
  /* The page's root and every modal layer beside it in the body. */
  body > :not(#${PRINT_PORTAL_ID}) { display: none !important; }
  body > #${PRINT_PORTAL_ID} {
    display: block !important;
    position: absolute;
    top: 0;
    left: 0;
    width: 100%;
    margin: 0;
    padding: 30px;
    box-sizing: border-box;
    background: #fff !important;
    color: #000 !important;
    /* Ligatures and contextual glyphs lose their letters when the PDF's text is copied or searched. */
    font-variant-ligatures: none;
    font-feature-settings: "liga" 0, "clig" 0, "calt" 0;
  }
  body > #${PRINT_PORTAL_ID} * {
    /* Outfit's bold "$" carries no letter in the PDF's text layer; Inter's does. */
    font-family: "Inter", sans-serif !important;
    color: #000 !important;
    background: transparent !important;
    box-shadow: none !important;
  }
  body > #${PRINT_PORTAL_ID} .print-loss,
  body > #${PRINT_PORTAL_ID} .print-loss * { color: #8b0000 !important; }
  body > #${PRINT_PORTAL_ID} .print-gain,
  body > #${PRINT_PORTAL_ID} .print-gain * { color: #006400 !important; }
}
`;

function Figure({ label, amount, className = "" }: { label: string; amount: number; className?: string }) {
  return (
    <div className={`flex justify-between gap-4 py-1 ${className}`}>
      <span>{label}</span>
      <span>{formatMoney(amount)}</span>
    </div>
  );
}

interface PrintedReportProps {
  report: CustomReport;
  issuedBy: string;
  /** When the report arrived, as the shop's clock showed it. */
  issuedAt: string;
}

function ReportSheet({ report, issuedBy, issuedAt }: PrintedReportProps) {
  const cell = "border border-black px-2 py-1.5";
  const amountCell = `${cell} text-right`;
  return (
    <div className="text-[12px] leading-snug">
      <header className="mb-6 border-b-2 border-black pb-4 text-center">
        <h1 className="text-2xl font-black uppercase tracking-wider">QUIROVANA — GESTÃO PREMIUM</h1>
        <p className="mt-1 text-sm font-semibold">Relatório Consolidado de Fluxo de Caixa &amp; Fechamento de Comissões</p>
        <p className="mt-2">
          Período: {boundDayText(report.start_date)} até {boundDayText(report.end_date)}
        </p>
        <p>Profissional: {report.filter_user_name ?? "Todos os Profissionais"}</p>
        <p>
          Emitido em: {issuedAt} por {issuedBy}
        </p>
      </header>

      <section className="mb-6">
        <h2 className="mb-2 text-sm font-bold">1. RESUMO FINANCEIRO DO PERÍODO</h2>
        <div className="flex border border-black">
          <div className="flex-1 px-4 py-2">
            <Figure label="Faturamento Bruto:" amount={report.revenue} />
            <Figure label="Comissões Devidas:" amount={report.commission} />
            <Figure label="Gorjetas Recebidas:" amount={report.tips} />
          </div>
          <div className="flex-1 border-l border-black px-4 py-2">
            <Figure label="Retiradas / Sangrias:" amount={report.withdrawals} className="print-loss" />
            <Figure
              label="Receita Líquida Barbearia:"
              amount={report.shop}
              className="print-gain mt-1 border-t border-black pt-2 font-bold"
            />
          </div>
        </div>
      </section>

      {report.barber_breakdown.length > 0 && (
        <section className="mb-6">
          <h2 className="mb-2 text-sm font-bold">2. FECHAMENTO INDIVIDUAL DE PROFISSIONAIS</h2>
          <table className="w-full border-collapse">
            <thead>
              <tr>
                <th className={`${cell} text-left`}>Profissional</th>
                <th className={`${cell} text-right`}>Faturamento</th>
                <th className={`${cell} text-right`}>Comissão</th>
                <th className={`${cell} text-right`}>Sangrias</th>
                <th className={`${cell} text-right`}>Gorjetas</th>
                <th className={`${cell} text-right`}>Total a Receber</th>
              </tr>
            </thead>
            <tbody>
              {report.barber_breakdown.map((row) => (
                <tr key={row.user_id}>
                  <td className={cell}>{row.user_name}</td>
                  <td className={amountCell}>{formatMoney(row.revenue)}</td>
                  <td className={amountCell}>{formatMoney(row.commission)}</td>
                  <td className={amountCell}>{formatMoney(row.withdrawals)}</td>
                  <td className={amountCell}>{formatMoney(row.tips)}</td>
                  <td className={`${amountCell} font-bold`}>{formatMoney(amountToReceive(row))}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </section>
      )}

      <div className="mt-24 flex justify-between gap-16 break-inside-avoid">
        <div className="flex-1 border-t border-black pt-2 text-center">
          <p className="font-bold">{issuedBy}</p>
          <p>Administrador / Responsável</p>
        </div>
        <div className="flex-1 border-t border-black pt-2 text-center">
          <p className="font-bold">{report.filter_user_name ?? "Assinatura do Profissional"}</p>
          <p>Conferido e De Acordo</p>
        </div>
      </div>
    </div>
  );
}

/** The printout, placed straight in the document body, beside (not inside) the page's root. */
export default function PrintedReport(props: PrintedReportProps) {
  return createPortal(
    <div id={PRINT_PORTAL_ID}>
      <ReportSheet {...props} />
    </div>,
    document.body,
  );
}
