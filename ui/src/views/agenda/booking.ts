// Booking checks made before the command is called, in the order the form reports them, and the
// page's own overlap test against every loaded appointment of the professional.
import type { Appointment } from "../../common/api";
import { SLOT_MINUTES } from "../../common/timeSlots";

export const MISSING_FIELDS_TEXT = "Todos os campos obrigatórios devem ser preenchidos.";
export const BAD_DURATION_TEXT = "A duração deve ser múltipla de 15 minutos (mínimo de 15).";
export const CONFLICT_TEXT = "Conflito de horário: Este profissional já possui um agendamento neste período.";

export interface BookingFields {
  clientId: string;
  userId: string;
  serviceId: string;
  slot: string;
  durationText: string;
  notes: string;
}

export const EMPTY_BOOKING: BookingFields = {
  clientId: "",
  userId: "",
  serviceId: "",
  slot: "",
  durationText: "30",
  notes: "",
};

export interface BookingArgs {
  clientId: string;
  userId: string;
  serviceId: string;
  startTime: string;
  duration: number;
  notes: string | null;
}

/**
 * A start text "YYYY-MM-DD HH:MM" read as a wall-clock time, in minutes on a zone-free time line;
 * null when it cannot be read. Zone-free like the command's own check, so both agree on every day,
 * the days when the clocks change included.
 */
export function readLocalStart(text: string): number | null {
  const [date = "", time = ""] = text.split(" ");
  const [year, month, day] = date.split("-").map(Number);
  const [hours, minutes] = time.split(":").map(Number);
  const value = Date.UTC(year, month - 1, day, hours, minutes);
  return Number.isNaN(value) ? null : value / 60_000;
}

/** Whether the professional already has, on any date and in any state, an appointment overlapping this one. */
export function hasConflict(
  userId: string,
  startTime: string,
  duration: number,
  appointments: readonly Appointment[],
): boolean {
  const start = readLocalStart(startTime);
  if (start === null) return false;
  const end = start + duration;
  return appointments.some((other) => {
    if (other.user_id !== userId) return false;
    const otherStart = readLocalStart(other.start_time);
    if (otherStart === null) return false;
    return start < otherStart + other.duration && end > otherStart;
  });
}

export type BookingCheck = { ok: true; args: BookingArgs } | { ok: false; message: string };

/** The form's own checks, in order; on success the arguments of `create_appointment`. */
export function checkBooking(
  fields: BookingFields,
  selectedDate: string,
  appointments: readonly Appointment[],
): BookingCheck {
  if (!fields.clientId || !fields.userId || !fields.serviceId || !fields.slot) {
    return { ok: false, message: MISSING_FIELDS_TEXT };
  }
  const duration = Number.parseInt(fields.durationText, 10);
  if (Number.isNaN(duration) || duration < SLOT_MINUTES || duration % SLOT_MINUTES !== 0) {
    return { ok: false, message: BAD_DURATION_TEXT };
  }
  const startTime = `${selectedDate} ${fields.slot}`;
  if (hasConflict(fields.userId, startTime, duration, appointments)) {
    return { ok: false, message: CONFLICT_TEXT };
  }
  const notes = fields.notes.trim();
  return {
    ok: true,
    args: {
      clientId: fields.clientId,
      userId: fields.userId,
      serviceId: fields.serviceId,
      startTime,
      duration,
      notes: notes === "" ? null : notes,
    },
  };
}
