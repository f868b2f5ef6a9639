import { describe, expect, it } from "vitest";
import {
  applyOverrideField,
  readCommissionOverrides,
  writeCommissionOverrides,
  type CommissionOverrides,
} from "./commissionOverrides";

const stored = (text: string): CommissionOverrides => {
  const reading = readCommissionOverrides(text);
  if (!reading.ok) throw new Error("fixture does not parse");
  return reading.overrides;
};

describe("override fields", () => {
  it.each([
    ["150", '{"s1":100}'],
    ["100.0001", '{"s1":100}'],
    ["-5", '{"s1":0}'],
    ["-0", '{"s1":0}'],
    ["12.5", '{"s1":12.5}'],
    ["40", '{"s1":40}'],
    ["40.0", '{"s1":40}'],
    ["0", '{"s1":0}'],
    ["7abc", '{"s1":7}'],
    ["", "{}"],
    ["abc", "{}"],
  ])("typing %j gives %s", (typed, text) => {
    expect(writeCommissionOverrides(applyOverrideField(new Map(), "s1", typed))).toBe(text);
  });

  it("clearing a field removes only that member", () => {
    const before = stored('{"s1":40,"s2":12.5}');
    expect(writeCommissionOverrides(applyOverrideField(before, "s1", ""))).toBe('{"s2":12.5}');
  });

  it("keeps stored members first in their order, changed in place, new ones after", () => {
    let overrides = stored('{"s3":10,"gone-service":33,"s1":40}');
    overrides = applyOverrideField(overrides, "s5", "20");
    overrides = applyOverrideField(overrides, "s1", "45");
    overrides = applyOverrideField(overrides, "s2", "0");
    // "gone-service" is no longer in the catalogue: written back unchanged, in its place.
    expect(writeCommissionOverrides(overrides)).toBe('{"s3":10,"gone-service":33,"s1":45,"s5":20,"s2":0}');
  });

  it("writes a member's stored value back as it was, even one the page would not write", () => {
    expect(writeCommissionOverrides(stored('{"old":"40","s1":1e-7}'))).toBe('{"old":"40","s1":1e-7}');
  });

  it("writes no override as {}", () => {
    expect(writeCommissionOverrides(new Map())).toBe("{}");
  });

  it("escapes ids as JSON strings", () => {
    expect(writeCommissionOverrides(new Map([['a"b', 1]]))).toBe('{"a\\"b":1}');
  });
});

describe("reading a stored text", () => {
  it.each([null, ""])("%j is no override", (text) => {
    expect(readCommissionOverrides(text)).toEqual({ ok: true, overrides: new Map() });
  });

  it.each(["{not json", "[40]", "null", "40", '"s1"'])("%j is refused", (text) => {
    expect(readCommissionOverrides(text).ok).toBe(false);
  });
});
