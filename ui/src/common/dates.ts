/** A stored time stamp as the pt-BR day/month/year; empty for none or an unreadable one. */
export function formatDateBR(stamp: string | null | undefined): string {
  if (!stamp) return "";
  const date = new Date(stamp);
  return Number.isNaN(date.getTime()) ? "" : date.toLocaleDateString("pt-BR");
}

/** The hours and minutes of a stored time stamp, two digits each ("09:05"). */
export function formatTimeBR(stamp: string): string {
  const date = new Date(stamp);
  if (Number.isNaN(date.getTime())) return "";
  return date.toLocaleTimeString("pt-BR", { hour: "2-digit", minute: "2-digit" });
}
