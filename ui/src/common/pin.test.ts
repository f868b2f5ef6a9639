import { describe, expect, it } from "vitest";
import { filterPinInput, isPinLengthValid } from "./pin";

describe("filterPinInput", () => {
  it.each([
    ["12a3", "123"],
    ["abc", ""],
    [" 1 2 ", "12"],
    ["123456", "123456"],
    ["1234567", "123456"],
    ["١٢٣4", "4"], // other scripts' digits are not PIN digits
  ])("keeps the digits of %j", (typed, kept) => {
    expect(filterPinInput(typed)).toBe(kept);
  });
});

describe("isPinLengthValid", () => {
  it.each([
    ["123", false],
    ["1234", true],
    ["123456", true],
    ["1234567", false],
  ])("%j -> %s", (pin, ok) => expect(isPinLengthValid(pin)).toBe(ok));
});
