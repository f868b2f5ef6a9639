import { afterEach, describe, expect, it, vi } from "vitest";
import { bookingDayText, stepDate, todayLocal } from "./agendaDate";

afterEach(() => {
  vi.unstubAllEnvs();
});

// Zones with clock changes at midnight (São Paulo until 2019), at night (Berlin, New York), and
// far from UTC on both sides.
const ZONES = ["America/Sao_Paulo", "Europe/Berlin", "America/New_York", "Pacific/Auckland", "Pacific/Kiritimati", "UTC"];

describe.each(ZONES)("in %s", (zone) => {
  it.each([
    ["2018-11-03", 1, "2018-11-04"], // São Paulo's clocks jumped at midnight into the 4th
    ["2018-11-04", -1, "2018-11-03"],
    ["2019-02-16", 1, "2019-02-17"], // ... and back at midnight into the 17th
    ["2024-03-31", 1, "2024-04-01"],
    ["2024-03-10", 1, "2024-03-11"],
    ["2024-10-27", -1, "2024-10-26"],
    ["2024-02-28", 1, "2024-02-29"],
    ["2023-02-28", 1, "2023-03-01"],
    ["2024-12-31", 1, "2025-01-01"],
    ["2025-01-01", -1, "2024-12-31"],
  ])("%s stepped by %i is %s", (date, days, expected) => {
    vi.stubEnv("TZ", zone);
    expect(stepDate(date, days)).toBe(expected);
  });

  it("today is the local calendar date, also minutes before midnight", () => {
    vi.stubEnv("TZ", zone);
    const lateEvening = new Date(2024, 2, 30, 23, 50); // local 23:50 on 30 March
    expect(todayLocal(lateEvening)).toBe("2024-03-30");
    expect(todayLocal(new Date(2024, 0, 1, 0, 5))).toBe("2024-01-01");
  });
});

describe("the day the booking form books for", () => {
  it.each([
    ["2026-12-18", "Para sexta-feira, 18/12/2026"],
    ["2026-12-20", "Para domingo, 20/12/2026"],
    ["2026-12-22", "Para terça-feira, 22/12/2026"],
    ["2024-02-29", "Para quinta-feira, 29/02/2024"],
    ["2027-01-02", "Para sábado, 02/01/2027"],
  ])("%s reads %j in every zone", (date, text) => {
    for (const zone of ZONES) {
      vi.stubEnv("TZ", zone);
      expect(bookingDayText(date)).toBe(text);
    }
  });
});
