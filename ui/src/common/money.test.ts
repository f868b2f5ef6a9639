import { describe, expect, it } from "vitest";
import { formatMoney } from "./money";

describe("formatMoney", () => {
  it.each([
    [152.5, "R$ 152.50"],
    [1234567.891, "R$ 1234567.89"], // no thousands separator
    [-20, "R$ -20.00"],
    [0, "R$ 0.00"],
    [null, "R$ 0.00"],
    [undefined, "R$ 0.00"],
  ])("%s -> %s", (amount, shown) => expect(formatMoney(amount)).toBe(shown));
});
