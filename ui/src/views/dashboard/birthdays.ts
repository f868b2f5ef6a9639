import type { Client } from "../../common/api";

export interface BirthdayRow {
  client: Client;
  /** Whole days until the next birthday; 0 is today. */
  daysLeft: number;
  /** Day and month as stored, "DD/MM". */
  date: string;
}

const DAY_MS = 86_400_000;
const DIGITS = /^\d+$/;

/** Local midnight of the day that `now` falls on. */
export function localMidnight(now: Date): Date {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate());
}

/**
 * The birthday row of one client, or null when it has no usable birthday: blank, not three
 * "-"-separated parts, or a month or day that is not a number. Days past a month's end roll over
 * (29 February counts as 1 March in a year without it). `isWanted` may turn a row down by its
 * days left before its texts are made.
 */
export function birthdayRow(
  client: Client,
  today: Date,
  daysCache: Map<number, number> = new Map(),
  isWanted: (daysLeft: number) => boolean = () => true,
): BirthdayRow | null {
  const text = client.birthday;
  if (!text || text.trim() === "") return null;
  const parts = text.split("-");
  if (parts.length !== 3) return null;
  const [, monthText, dayText] = parts;
  if (!DIGITS.test(monthText) || !DIGITS.test(dayText)) return null;
  const month = parseInt(monthText, 10);
  const day = parseInt(dayText, 10);

  // Dates in local time are slow to build; a shop's birthdays share a few hundred month-days.
  const key = month * 1000 + day;
  let daysLeft = daysCache.get(key);
  if (daysLeft === undefined) {
    let next = new Date(today.getFullYear(), month - 1, day);
    if (next.getTime() < today.getTime()) next = new Date(today.getFullYear() + 1, month - 1, day);
    daysLeft = Math.ceil((next.getTime() - today.getTime()) / DAY_MS);
    daysCache.set(key, daysLeft);
  }
  if (!isWanted(daysLeft)) return null;
  return { client, daysLeft, date: `${dayText.padStart(2, "0")}/${monthText.padStart(2, "0")}` };
}

/**
 * The nearest birthdays, soonest first; ties keep the order of `clients`. One pass keeping a short
 * sorted list, so ten thousand clients cost no sort of the whole list.
 */
export function upcomingBirthdays(clients: readonly Client[], now: Date = new Date(), limit = 5): BirthdayRow[] {
  const today = localMidnight(now);
  const nearest: BirthdayRow[] = [];
  const daysCache = new Map<number, number>();
  const isWanted = (daysLeft: number) => nearest.length < limit || daysLeft < nearest[limit - 1].daysLeft;
  for (const client of clients) {
    const row = birthdayRow(client, today, daysCache, isWanted);
    if (!row) continue;
    let at = nearest.length;
    while (at > 0 && nearest[at - 1].daysLeft > row.daysLeft) at -= 1;
    nearest.splice(at, 0, row);
    if (nearest.length > limit) nearest.pop();
  }
  return nearest;
}

/** The "Quando" badge text. */
export function whenLabel(daysLeft: number): string {
  if (daysLeft === 0) return "Hoje! 🎉🎂";
  if (daysLeft === 1) return "Amanhã";
  return `Em ${daysLeft} dias`;
}
