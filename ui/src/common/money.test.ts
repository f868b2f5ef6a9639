import { describe, expect, it } from "vitest";
import { acceptedAmount, formatMoney, readAmount } from "./money";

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

describe("readAmount", () => {
  it.each([
    ["100.00", 100],
    ["12.5", 12.5],
    ["-10", -10],
    ["", 0],
    ["abc", 0],
    ["1e999", 0], // no finite number
  ])("%j -> %d", (text, value) => expect(readAmount(text)).toBe(value));
});

describe("acceptedAmount", () => {
  it.each([
    // text, floor, accepted amount (null: refused)
    ["-50", "aboveZero", null],
    ["0", "aboveZero", null],
    ["NaN", "aboveZero", null],
    ["", "aboveZero", null],
    ["30.5", "aboveZero", 30.5],
    ["-0.01", "zeroOrMore", null],
    ["0", "zeroOrMore", 0],
    ["NaN", "zeroOrMore", 0], // a text with no number reads as 0, as the forms always sent it
    ["", "zeroOrMore", 0],
    ["100.00", "zeroOrMore", 100],
  ] as const)("%j at %s -> %s", (text, floor, accepted) => expect(acceptedAmount(text, floor)).toBe(accepted));
});
