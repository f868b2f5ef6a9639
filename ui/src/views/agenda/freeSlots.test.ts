import { describe, expect, it } from "vitest";
import type { Appointment } from "../../common/api";
import { buildTimeSlots } from "../../common/timeSlots";
import { busyTimesByProfessional, freeRowFrom, rowAt, takenSlots } from "./freeSlots";

const appointment = (user_id: string, start_time: string, duration: number, status = "pending") =>
  ({ id: `${user_id}-${start_time}`, user_id, start_time, duration, status }) as Appointment;

const SLOTS = buildTimeSlots("08:00", "19:00");

describe("the rows a professional is busy in", () => {
  it.each([
    { name: "none without appointments", booked: [], taken: [] },
    { name: "each quarter an appointment covers", booked: [appointment("u1", "2024-05-01 09:30", 45)], taken: ["09:30", "09:45", "10:00"] },
    { name: "a completed one too", booked: [appointment("u1", "2024-05-01 10:00", 30, "completed")], taken: ["10:00", "10:15"] },
    { name: "a quarter only partly covered", booked: [appointment("u1", "2024-05-01 09:20", 15)], taken: ["09:15", "09:30"] },
    { name: "one begun before the opening", booked: [appointment("u1", "2024-05-01 07:30", 45)], taken: ["08:00"] },
    { name: "one running past the closing", booked: [appointment("u1", "2024-05-01 18:30", 60)], taken: ["18:30", "18:45"] },
    { name: "none at or after the closing", booked: [appointment("u1", "2024-05-01 19:00", 60)], taken: [] },
    { name: "the next morning of one from the night before", booked: [appointment("u1", "2024-04-30 23:00", 10 * 60)], taken: ["08:00", "08:15", "08:30", "08:45"] },
    { name: "none of another day", booked: [appointment("u1", "2024-05-02 09:00", 30)], taken: [] },
    { name: "none of another professional", booked: [appointment("u2", "2024-05-01 09:00", 30)], taken: [] },
  ])("$name", ({ booked, taken }) => {
    const busy = busyTimesByProfessional(booked).get("u1");
    expect([...takenSlots(SLOTS, "2024-05-01", busy)]).toEqual(taken);
  });

  it("follows rows that are not on the quarter hours", () => {
    const slots = buildTimeSlots("08:10", "10:00");
    const busy = busyTimesByProfessional([appointment("u1", "2024-05-01 08:30", 15)]).get("u1");
    expect([...takenSlots(slots, "2024-05-01", busy)]).toEqual(["08:25", "08:40"]);
  });

  it("passes over stored starts it cannot read", () => {
    expect(busyTimesByProfessional([appointment("u1", "amanhã", 30), appointment("u1", "2024-05-01 09:00", 15)])).toEqual(
      new Map([["u1", [{ start: expect.any(Number), end: expect.any(Number) }]]]),
    );
  });
});

describe("the row a click or the keyboard books", () => {
  it.each([
    { y: 0, row: 0 },
    { y: 63.9, row: 0 },
    { y: 64, row: 1 },
    { y: 12 * 64 + 30, row: 12 }, // 11:00 with 08:00 to 19:00
    { y: 44 * 64 - 1, row: 43 },
    { y: 44 * 64, row: null }, // below the last row: a block running past the closing
    { y: -1, row: null },
  ])("$y px down the column is row $row", ({ y, row }) => {
    expect(rowAt(y, 44)).toBe(row);
  });

  const taken = new Set(["08:00", "09:30", "09:45", "10:00", "18:45"]);
  it.each([
    { from: 0, step: 1, row: 1 },
    { from: 5, step: 1, row: 5 },
    { from: 6, step: 1, row: 9 }, // past the taken 09:30 to 10:00
    { from: 8, step: -1, row: 5 },
    { from: 43, step: 1, row: null }, // the last row is taken, nothing below
    { from: 0, step: -1, row: null },
    { from: 44, step: 1, row: null },
  ] as const)("from row $from going $step: row $row", ({ from, step, row }) => {
    expect(freeRowFrom(SLOTS, taken, from, step)).toBe(row);
  });
});
