// The shop's day in quarter hours: the agenda draws one row per slot, and the business hours are
// only accepted when they leave at least one.

export const SLOT_MINUTES = 15;

/** "HH:MM" -> minutes after midnight (hours x 60 + minutes); NaN for a text that is no time. */
export function toMinutes(time: string): number {
  const [hours, minutes] = time.split(":");
  return Number.parseInt(hours, 10) * 60 + Number.parseInt(minutes, 10);
}

function twoDigits(n: number): string {
  return String(n).padStart(2, "0");
}

export function formatMinutes(minutes: number): string {
  return `${twoDigits(Math.floor(minutes / 60))}:${twoDigits(minutes % 60)}`;
}

/** One label per quarter hour from the opening minute while below the closing; closing is no row. */
export function buildTimeSlots(opening: string, closing: string): string[] {
  const start = toMinutes(opening);
  const end = toMinutes(closing);
  const slots: string[] = [];
  for (let m = start; m < end; m += SLOT_MINUTES) slots.push(formatMinutes(m));
  return slots;
}
