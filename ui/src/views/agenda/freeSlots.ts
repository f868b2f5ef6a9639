// Which quarter-hour rows of the shown day a professional is already busy in: the grid offers the
// others for booking, by a click or with the keyboard, and the booking form marks these in its
// start-time list.
import type { Appointment } from "../../common/api";
import { SLOT_MINUTES, toMinutes } from "../../common/timeSlots";
import { ROW_HEIGHT_PX } from "./gridLayout";
import { readLocalStart } from "./booking";

/** A stretch of a professional's time on the zone-free minute line of `readLocalStart`. */
export interface BusyTime {
  start: number;
  end: number;
}

/**
 * Every loaded appointment, whatever its date and state, as busy time by professional: the same
 * appointments the page's conflict test counts. Read once per list, not once per row.
 */
export function busyTimesByProfessional(appointments: readonly Appointment[]): Map<string, BusyTime[]> {
  const byUser = new Map<string, BusyTime[]>();
  for (const appointment of appointments) {
    const start = readLocalStart(appointment.start_time);
    if (start === null) continue;
    const busy = { start, end: start + appointment.duration };
    const list = byUser.get(appointment.user_id);
    if (list) list.push(busy);
    else byUser.set(appointment.user_id, [busy]);
  }
  return byUser;
}

/**
 * The busy times of every loaded appointment, read on first use: a grid that is only looked at,
 * its day changed, never needs them.
 */
export class BusyTimes {
  private byUser: Map<string, BusyTime[]> | null = null;

  constructor(private readonly appointments: readonly Appointment[]) {}

  /** The professional's busy times, every date. */
  of(userId: string): readonly BusyTime[] | undefined {
    this.byUser ??= busyTimesByProfessional(this.appointments);
    return this.byUser.get(userId);
  }
}

/**
 * The rows of `date` whose quarter hour overlaps one of the professional's busy times: a booking
 * starting there would be refused by the conflict test whatever its duration.
 */
export function takenSlots(slots: readonly string[], date: string, busy: readonly BusyTime[] | undefined): Set<string> {
  const taken = new Set<string>();
  const midnight = readLocalStart(`${date} 00:00`);
  if (!busy || busy.length === 0 || midnight === null || slots.length === 0) return taken;
  const dayStart = midnight + toMinutes(slots[0]);
  const dayEnd = midnight + toMinutes(slots[slots.length - 1]) + SLOT_MINUTES;
  const onTheDay = busy.filter((b) => b.start < dayEnd && b.end > dayStart);
  if (onTheDay.length === 0) return taken;
  for (const slot of slots) {
    const start = midnight + toMinutes(slot);
    const end = start + SLOT_MINUTES;
    if (onTheDay.some((b) => b.start < end && b.end > start)) taken.add(slot);
  }
  return taken;
}

/** The row under a point `y` px below the top of a column, or null above the first or below the last. */
export function rowAt(y: number, rowCount: number): number | null {
  const row = Math.floor(y / ROW_HEIGHT_PX);
  return row >= 0 && row < rowCount ? row : null;
}

/**
 * The first free row from `from` on, going down (`step` 1) or up (-1), `from` included; null when
 * there is none that way. The keyboard moves through a column's free rows with it.
 */
export function freeRowFrom(slots: readonly string[], taken: ReadonlySet<string>, from: number, step: 1 | -1): number | null {
  for (let row = from; row >= 0 && row < slots.length; row += step) {
    if (!taken.has(slots[row])) return row;
  }
  return null;
}
