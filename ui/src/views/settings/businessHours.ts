import { buildTimeSlots } from "../agenda/agendaGrid";

export const CLOSING_NOT_AFTER_OPENING = "A hora de fechamento deve ser posterior à hora de abertura.";

/**
 * Why hours cannot be saved, or null. The agenda lays out its rows from the opening while before
 * the closing: a closing at or before the opening would leave it with no row at all, and no hint why.
 */
export function businessHoursProblem(opening: string, closing: string): string | null {
  return buildTimeSlots(opening, closing).length === 0 ? CLOSING_NOT_AFTER_OPENING : null;
}
