export type ReportPeriod = "hoje" | "semana" | "mes" | "personalizado";

export const REPORT_PERIODS: readonly { key: ReportPeriod; label: string }[] = [
  { key: "hoje", label: "Hoje" },
  { key: "semana", label: "Esta Semana" },
  { key: "mes", label: "Este Mês" },
  { key: "personalizado", label: "Personalizado" },
];

const two = (n: number) => String(n).padStart(2, "0");

/** A local date as YYYY-MM-DD (the value of a date field). */
export function localDateText(date: Date): string {
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;
}

/**
 * A local moment in the stored stamps' form, YYYY-MM-DDTHH:MM:SS and the UTC offset of that very
 * moment, so the bound compares as text with stamps written in the same zone.
 */
export function formatBound(date: Date): string {
  const east = -date.getTimezoneOffset();
  const sign = east >= 0 ? "+" : "-";
  const offset = Math.abs(east);
  return (
    `${localDateText(date)}T${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}` +
    `${sign}${two(Math.floor(offset / 60))}:${two(offset % 60)}`
  );
}

function parseDay(text: string): [number, number, number] {
  const [year, month, day] = text.split("-").map(Number);
  return [year, month - 1, day];
}

/**
 * The two bounds of a report period, read against `now`. Day numbers below 1 roll back into the
 * previous month (Date does that), which the week's Monday needs early in a month.
 */
export function reportBounds(
  period: ReportPeriod,
  now: Date,
  firstDay: string,
  lastDay: string,
): { startDate: string; endDate: string } {
  const year = now.getFullYear();
  const month = now.getMonth();
  const day = now.getDate();
  let start: [number, number, number] = [year, month, day];
  let end: [number, number, number] = [year, month, day];
  if (period === "semana") {
    const sinceMonday = (now.getDay() + 6) % 7;
    start = [year, month, day - sinceMonday];
  } else if (period === "mes") {
    start = [year, month, 1];
  } else if (period === "personalizado") {
    start = parseDay(firstDay);
    end = parseDay(lastDay);
  }
  return {
    startDate: formatBound(new Date(start[0], start[1], start[2], 0, 0, 0)),
    endDate: formatBound(new Date(end[0], end[1], end[2], 23, 59, 59)),
  };
}

/** A bound's day in the pt-BR form, from its date part (so it never shifts with the zone). */
export function boundDayText(bound: string): string {
  const [year, month, day] = parseDay(bound.slice(0, 10));
  const date = new Date(year, month, day);
  return Number.isNaN(date.getTime()) ? bound : date.toLocaleDateString("pt-BR");
}
