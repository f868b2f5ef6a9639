import { describe, expect, it } from "vitest";
import type { Appointment } from "../../common/api";
import { BAD_DURATION_TEXT, checkBooking, CONFLICT_TEXT, EMPTY_BOOKING, hasConflict, MISSING_FIELDS_TEXT, readLocalStart } from "./booking";

const appointment = (user_id: string, start_time: string, duration: number, status = "pending") =>
  ({ id: `${user_id}-${start_time}`, user_id, start_time, duration, status }) as Appointment;

const LOADED = [
  appointment("u1", "2024-05-01 09:00", 30),
  appointment("u1", "2024-05-01 23:30", 60, "completed"),
  appointment("u2", "2024-05-01 10:00", 60),
];

describe("the page's conflict test", () => {
  it.each([
    { start: "2024-05-01 09:30", duration: 30, conflict: false }, // begins as the other ends
    { start: "2024-05-01 09:15", duration: 15, conflict: true },
    { start: "2024-05-01 08:45", duration: 15, conflict: false }, // ends as the other begins
    { start: "2024-05-01 08:45", duration: 30, conflict: true },
    { start: "2024-05-01 08:00", duration: 120, conflict: true }, // covers it
    { start: "2024-05-02 00:00", duration: 15, conflict: true }, // a completed one still blocks, past midnight
    { start: "2024-05-02 00:30", duration: 15, conflict: false },
    { start: "2024-05-01 10:00", duration: 60, conflict: false }, // another professional's time
  ])("u1 at $start for $duration min: $conflict", ({ start, duration, conflict }) => {
    expect(hasConflict("u1", start, duration, LOADED)).toBe(conflict);
  });

  it("reads start texts as zone-free wall-clock minutes", () => {
    expect(readLocalStart("2024-05-01 09:30")! - readLocalStart("2024-05-01 09:00")!).toBe(30);
    expect(readLocalStart("2024-05-02 00:00")! - readLocalStart("2024-05-01 23:30")!).toBe(30);
    // Across a clock change the wall clock still counts 60 minutes per hour, as the command does.
    expect(readLocalStart("2024-10-27 03:00")! - readLocalStart("2024-10-27 01:00")!).toBe(120);
    expect(readLocalStart("09:30")).toBeNull();
  });

  it("passes over stored starts it cannot read", () => {
    expect(hasConflict("u1", "2024-05-01 09:00", 30, [appointment("u1", "amanhã", 30)])).toBe(false);
  });
});

describe("checkBooking", () => {
  const full = { ...EMPTY_BOOKING, clientId: "c1", userId: "u1", serviceId: "s1", slot: "09:30" };

  it("sends 09:30 beside 09:00-09:30 with the date, the whole duration and trimmed notes", () => {
    expect(checkBooking({ ...full, durationText: "30", notes: "  tesoura " }, "2024-05-01", LOADED)).toEqual({
      ok: true,
      args: { clientId: "c1", userId: "u1", serviceId: "s1", startTime: "2024-05-01 09:30", duration: 30, notes: "tesoura" },
    });
  });

  it("sends blank notes as null", () => {
    const check = checkBooking({ ...full, notes: "   " }, "2024-05-01", LOADED);
    expect(check.ok && check.args.notes).toBeNull();
  });

  it.each([
    { fields: { ...full, clientId: "" }, message: MISSING_FIELDS_TEXT },
    { fields: { ...full, slot: "" }, message: MISSING_FIELDS_TEXT },
    // Missing fields are reported before a bad duration.
    { fields: { ...full, serviceId: "", durationText: "10" }, message: MISSING_FIELDS_TEXT },
    { fields: { ...full, durationText: "" }, message: BAD_DURATION_TEXT },
    { fields: { ...full, durationText: "0" }, message: BAD_DURATION_TEXT },
    { fields: { ...full, durationText: "20" }, message: BAD_DURATION_TEXT },
    { fields: { ...full, durationText: "-15" }, message: BAD_DURATION_TEXT },
    { fields: { ...full, slot: "09:15", durationText: "15" }, message: CONFLICT_TEXT },
  ])("stops with $message", ({ fields, message }) => {
    expect(checkBooking(fields, "2024-05-01", LOADED)).toEqual({ ok: false, message });
  });
});
