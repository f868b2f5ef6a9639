// The day grid's layout: row heights and lines, and where each appointment's block sits. Kept
// apart from the component so the pixel figures can be checked alone.
import type { Appointment } from "../../common/api";
import { formatMinutes, SLOT_MINUTES, toMinutes } from "../../common/timeSlots";

export const ROW_HEIGHT_PX = 64;
export const TIME_COLUMN_PX = 100;
export const MIN_COLUMN_PX = 200;
export const MIN_GRID_PX = 800;
export const DEFAULT_OPENING = "08:00";
export const DEFAULT_CLOSING = "19:00";

export type RowLine = "hour" | "half" | "quarter";

/** Full hours get the strong line, half hours the lighter one, other quarters the faint dashed one. */
export function rowLine(label: string): RowLine {
  if (label.endsWith(":00")) return "hour";
  if (label.endsWith(":30")) return "half";
  return "quarter";
}

export interface BlockPlace {
  top: number;
  height: number;
}

/**
 * Where an appointment's block sits in its column, or null when it starts outside the open hours
 * (before opening, or at or after closing). A block may run past closing: it is not cut.
 */
export function placeBlock(startTime: string, duration: number, opening: string, closing: string): BlockPlace | null {
  const start = toMinutes(startTime.slice(startTime.indexOf(" ") + 1));
  const open = toMinutes(opening);
  if (!(start >= open && start < toMinutes(closing))) return null;
  return {
    top: ((start - open) / SLOT_MINUTES) * ROW_HEIGHT_PX,
    height: (duration / SLOT_MINUTES) * ROW_HEIGHT_PX - 2,
  };
}

/**
 * The grid's width: every professional's column at its minimum beside the time column, and never
 * less than the grid's own minimum. Narrower, the columns would spill out of the box that carries
 * the header's background and the row lines.
 */
export function gridMinWidth(professionals: number): number {
  return Math.max(MIN_GRID_PX, TIME_COLUMN_PX + professionals * MIN_COLUMN_PX);
}

/** Room left above the first row in view, so that its label, centred on its line, shows whole. */
const LABEL_ROOM_PX = 16;

/**
 * Where the grid opens scrolled on today: one row above the current time or the day's first
 * appointment, whichever is earlier, so the user starts where the day is being worked. A time
 * before the opening gives the top; one past the closing the end (the scroller stops there).
 */
export function openingScrollTop(now: string, firstStart: string | null, opening: string): number {
  const target = firstStart !== null ? Math.min(toMinutes(now), toMinutes(firstStart)) : toMinutes(now);
  const rows = Math.floor((target - toMinutes(opening)) / SLOT_MINUTES) - 1;
  return Number.isFinite(rows) ? Math.max(0, rows * ROW_HEIGHT_PX - LABEL_ROOM_PX) : 0;
}

/** The start time ("HH:MM") of the earliest block the grid draws for these professionals, or null. */
export function firstDrawnStart(
  dayAppointments: Map<string, Appointment[]>,
  professionals: readonly { id: string }[],
  opening: string,
  closing: string,
): string | null {
  let first: number | null = null;
  for (const professional of professionals) {
    for (const appointment of dayAppointments.get(professional.id) ?? []) {
      if (!placeBlock(appointment.start_time, appointment.duration, opening, closing)) continue;
      const start = toMinutes(appointment.start_time.slice(appointment.start_time.indexOf(" ") + 1));
      if (first === null || start < first) first = start;
    }
  }
  return first === null ? null : formatMinutes(first);
}

/** The shown day's appointments by professional id; the date is the start text's prefix. */
export function appointmentsOfDay(appointments: readonly Appointment[], date: string): Map<string, Appointment[]> {
  const byUser = new Map<string, Appointment[]>();
  for (const appointment of appointments) {
    if (!appointment.start_time.startsWith(date)) continue;
    const list = byUser.get(appointment.user_id);
    if (list) list.push(appointment);
    else byUser.set(appointment.user_id, [appointment]);
  }
  return byUser;
}

/** The first letter of each word of the name, the first two of them, upper-cased. */
export function initials(name: string): string {
  return name
    .split(" ")
    .map((piece) => piece.charAt(0))
    .join("")
    .slice(0, 2)
    .toUpperCase();
}
