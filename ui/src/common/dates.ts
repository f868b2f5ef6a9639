// Made once: toLocaleDateString builds a new formatter at every call, which a gallery of 60
// photos, or a long history, paid on every drawing.
const DAY_BR = new Intl.DateTimeFormat("pt-BR");
const HOUR_MINUTE_BR = new Intl.DateTimeFormat("pt-BR", { hour: "2-digit", minute: "2-digit" });

/** A stored time stamp as the pt-BR day/month/year; empty for none or an unreadable one. */
export function formatDateBR(stamp: string | null | undefined): string {
  if (!stamp) return "";
  const date = new Date(stamp);
  return Number.isNaN(date.getTime()) ? "" : DAY_BR.format(date);
}

/** The hours and minutes of a stored time stamp, two digits each ("09:05"). */
export function formatTimeBR(stamp: string): string {
  const date = new Date(stamp);
  if (Number.isNaN(date.getTime())) return "";
  return HOUR_MINUTE_BR.format(date);
}
