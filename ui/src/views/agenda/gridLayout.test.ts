import { describe, expect, it } from "vitest";
import type { Appointment } from "../../common/api";
import { buildTimeSlots } from "../../common/timeSlots";
import { appointmentsOfDay, initials, placeBlock, ROW_HEIGHT_PX, rowLine } from "./gridLayout";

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
