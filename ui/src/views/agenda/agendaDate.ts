// The agenda's day is a local calendar date, "YYYY-MM-DD". Stepping is done on the calendar itself
// (UTC arithmetic on the date's numbers), so daylight-saving changes and the hour before midnight
// cannot make a day repeat or vanish.

function formatDate(year: number, month: number, day: number): string {
  return `${String(year).padStart(4, "0")}-${String(month).padStart(2, "0")}-${String(day).padStart(2, "0")}`;
}

/** Today's date on the machine's own calendar. */
export function todayLocal(now: Date = new Date()): string {
  return formatDate(now.getFullYear(), now.getMonth() + 1, now.getDate());
}

/** The calendar day `days` after (or before, when negative) the given one. */
export function stepDate(date: string, days: number): string {
  const [year, month, day] = date.split("-").map(Number);
  const stepped = new Date(Date.UTC(year, month - 1, day + days));
  return formatDate(stepped.getUTCFullYear(), stepped.getUTCMonth() + 1, stepped.getUTCDate());
}

const WEEKDAYS = ["domingo", "segunda-feira", "terça-feira", "quarta-feira", "quinta-feira", "sexta-feira", "sábado"];

/** The day a booking is made for, as the booking form names it: "Para sexta-feira, 18/12/2026". */
export function bookingDayText(date: string): string {
  const [year, month, day] = date.split("-").map(Number);
  const weekday = WEEKDAYS[new Date(Date.UTC(year, month - 1, day)).getUTCDay()];
  return `Para ${weekday}, ${String(day).padStart(2, "0")}/${String(month).padStart(2, "0")}/${String(year).padStart(4, "0")}`;
}
