import { describe, expect, it } from "vitest";
import { buildTimeSlots, toMinutes } from "./timeSlots";

describe("buildTimeSlots", () => {
  it("an opening off the quarter hour starts there", () => {
    expect(buildTimeSlots("08:10", "09:00")).toEqual(["08:10", "08:25", "08:40", "08:55"]);
  });

  it.each([
    ["09:00", "09:00"],
    ["10:00", "09:00"],
    ["", "19:00"],
    ["08:00", "tarde"],
  ])("%j to %j gives no rows", (opening, closing) => {
    expect(buildTimeSlots(opening, closing)).toEqual([]);
  });

  it("reads HH:MM as hours x 60 + minutes", () => {
    expect(toMinutes("09:30")).toBe(570);
    expect(toMinutes("00:05")).toBe(5);
  });
});
