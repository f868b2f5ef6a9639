import { describe, expect, it } from "vitest";
import type { Appointment } from "../../common/api";
import { buildTimeSlots } from "../../common/timeSlots";
import { appointmentsOfDay, firstDrawnStart, gridMinWidth, initials, openingScrollTop, placeBlock, ROW_HEIGHT_PX, rowLine } from "./gridLayout";

describe("the grid body", () => {
  it("08:00 to 19:00 gives 44 rows, 08:00 to 18:45, a body of 2,816 px", () => {
    const slots = buildTimeSlots("08:00", "19:00");
    expect(slots).toHaveLength(44);
    expect(slots[0]).toBe("08:00");
    expect(slots[slots.length - 1]).toBe("18:45");
    expect(slots.length * ROW_HEIGHT_PX).toBe(2816);
  });
});

describe("block placement with 08:00 to 19:00", () => {
  it.each([
    { start: "2024-05-01 09:30", duration: 45, place: { top: 384, height: 190 } },
    { start: "2024-05-01 08:00", duration: 15, place: { top: 0, height: 62 } },
    // Drawn, and reaching below the last row (body 2,816 px): not cut at closing.
    { start: "2024-05-01 18:30", duration: 60, place: { top: 2688, height: 254 } },
    { start: "2024-05-01 18:59", duration: 15, place: { top: (659 / 15) * 64, height: 62 } },
    { start: "2024-05-01 07:45", duration: 30, place: null },
    { start: "2024-05-01 19:00", duration: 30, place: null },
    { start: "2024-05-01", duration: 30, place: null },
  ])("$start for $duration min", ({ start, duration, place }) => {
    expect(placeBlock(start, duration, "08:00", "19:00")).toEqual(place);
  });
});

describe("row lines", () => {
  it.each([
    ["09:00", "hour"],
    ["09:30", "half"],
    ["09:15", "quarter"],
    ["08:10", "quarter"],
  ])("%s has the %s line", (label, line) => {
    expect(rowLine(label)).toBe(line);
  });
});

describe("the day's appointments", () => {
  const appointment = (id: string, user_id: string, start_time: string) => ({ id, user_id, start_time }) as Appointment;

  it("are those whose start text begins with the date, grouped by professional", () => {
    const byUser = appointmentsOfDay(
      [
        appointment("a", "u1", "2024-05-01 09:00"),
        appointment("b", "u2", "2024-05-01 10:00"),
        appointment("c", "u1", "2024-05-02 09:00"),
        appointment("d", "u1", "2024-05-01 11:00"),
      ],
      "2024-05-01",
    );
    expect([...byUser].map(([user, list]) => [user, list.map((a) => a.id)])).toEqual([
      ["u1", ["a", "d"]],
      ["u2", ["b"]],
    ]);
  });
});

describe("initials", () => {
  it.each([
    ["Lumo Varest", "LV"],
    ["brisel quental da silva", "BQ"],
    ["Rui", "R"],
    ["  Ana", "A"],
  ])("%j gives %j", (name, expected) => {
    expect(initials(name)).toBe(expected);
  });
});

describe("the grid's width", () => {
  it.each([
    [0, 800],
    [1, 800],
    [3, 800], // 100 + 3 x 200 = 700: the grid's own minimum
    [4, 900],
    [8, 1700],
    [20, 4100],
  ])("with %i professionals is at least %i px", (professionals, width) => {
    expect(gridMinWidth(professionals)).toBe(width);
  });
});

describe("where the grid opens on today (08:00 to 19:00)", () => {
  // One row above the aimed row, less 16 px for that row's label.
  const above = (row: number) => (row - 1) * ROW_HEIGHT_PX - 16;
  it.each([
    { now: "10:07", first: null, top: above(8) }, // the 10:00 row
    { now: "10:07", first: "09:00", top: above(4) }, // the earlier first appointment
    { now: "09:00", first: "15:30", top: above(4) },
    { now: "08:30", first: null, top: 48 },
    { now: "08:20", first: null, top: 0 },
    { now: "08:10", first: null, top: 0 },
    { now: "06:30", first: null, top: 0 }, // before the opening: the top
    { now: "22:00", first: null, top: above(56) }, // past the closing: beyond the end, where the scroller stops
    { now: "22:00", first: "18:30", top: above(42) },
  ])("at $now with the first block at $first: $top px", ({ now, first, top }) => {
    expect(openingScrollTop(now, first, "08:00")).toBe(top);
  });
});

describe("the day's first drawn block", () => {
  const appointment = (id: string, user_id: string, start_time: string) => ({ id, user_id, start_time, duration: 30 }) as Appointment;
  const day = appointmentsOfDay(
    [
      appointment("early", "u1", "2024-05-01 07:45"), // before the opening: not drawn
      appointment("hidden", "u3", "2024-05-01 08:30"), // a professional not in the agenda
      appointment("b", "u2", "2024-05-01 11:15"),
      appointment("a", "u1", "2024-05-01 09:45"),
    ],
    "2024-05-01",
  );

  it("is the earliest drawn in the shown columns", () => {
    expect(firstDrawnStart(day, [{ id: "u1" }, { id: "u2" }], "08:00", "19:00")).toBe("09:45");
    expect(firstDrawnStart(day, [{ id: "u2" }], "08:00", "19:00")).toBe("11:15");
    expect(firstDrawnStart(day, [{ id: "u4" }], "08:00", "19:00")).toBeNull();
  });
});
