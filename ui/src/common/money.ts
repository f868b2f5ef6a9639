/** "R$ " and two decimals with a point, no thousands separator. */
export function formatMoney(amount: number | null | undefined): string {
  return `R$ ${Number(amount ?? 0).toFixed(2)}`;
}

/** A money field's text as a number: the number at its start; 0 when it has none. */
export function readAmount(text: string): number {
  const value = Number.parseFloat(text);
  return Number.isFinite(value) ? value : 0;
}

/**
 * The least a money field takes. The commands store any amount they are given, so the page refuses
 * what would corrupt the figures: a movement must move something; a float, a total or a tip may be 0.
 */
export type AmountFloor = "aboveZero" | "zeroOrMore";

/** The amount a money field's text stands for, or null when the form must refuse it. */
export function acceptedAmount(text: string, floor: AmountFloor): number | null {
  const amount = readAmount(text);
  const allowed = floor === "aboveZero" ? amount > 0 : amount >= 0;
  return allowed ? amount : null;
}
