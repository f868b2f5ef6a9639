// After a run of wrong PINs the host refuses a profile for a while, saying how long in its text
// ("Muitas tentativas. Tente novamente em 30 segundos."). The PIN form reads that time from the
// text and counts it down in the same words.

const OPENING = "Muitas tentativas. Tente novamente em ";
const WAIT = /^Muitas tentativas\. Tente novamente em (?:(\d+) minutos?(?: e (\d+) segundos?)?|(\d+) segundos?)\.$/;

function amount(count: number, one: string, many: string): string {
  return `${count} ${count === 1 ? one : many}`;
}

/** The host's words for a wait of this many whole seconds. */
export function pinWaitText(seconds: number): string {
  const total = Math.max(1, Math.ceil(seconds));
  const minutes = Math.floor(total / 60);
  const rest = total % 60;
  if (minutes === 0) return `${OPENING}${amount(rest, "segundo", "segundos")}.`;
  const inMinutes = amount(minutes, "minuto", "minutos");
  return `${OPENING}${rest === 0 ? inMinutes : `${inMinutes} e ${amount(rest, "segundo", "segundos")}`}.`;
}

/** The seconds a refusal asks to wait, or null for any other refusal. */
export function pinWaitSeconds(refusal: string): number | null {
  const found = WAIT.exec(refusal);
  if (!found) return null;
  const [, minutes, secondsAfterMinutes, secondsAlone] = found;
  if (secondsAlone !== undefined) return Number(secondsAlone);
  return Number(minutes) * 60 + Number(secondsAfterMinutes ?? 0);
}

/** Whole seconds (rounded up) from `now` until `endsAt`, both in milliseconds; 0 once it has passed. */
export function secondsUntil(endsAt: number, now: number): number {
  return Math.max(0, Math.ceil((endsAt - now) / 1000));
}
