/** "R$ " and two decimals with a point, no thousands separator. */
export function formatMoney(amount: number | null | undefined): string {
  return `R$ ${Number(amount ?? 0).toFixed(2)}`;
}
