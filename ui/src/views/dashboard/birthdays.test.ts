import { describe, expect, it } from "vitest";
import type { Client } from "../../common/api";
import { upcomingBirthdays, whenLabel } from "./birthdays";

const client = (name: string, birthday: string | null): Client => ({
  id: `id-${name}`,
  name,
  phone: "1",
  birthday,
  notes: null,
  created_at: null,
});

// Local noon, so that the day is unambiguous whatever the time zone.
const at = (y: number, m: number, d: number) => new Date(y, m - 1, d, 12, 0, 0);

describe("upcomingBirthdays", () => {
  it.each([
    { case: "today", today: at(2026, 3, 7), birthday: "1990-03-07", days: 0, date: "07/03" },
    { case: "tomorrow", today: at(2026, 3, 6), birthday: "1990-03-07", days: 1, date: "07/03" },
    { case: "yesterday, no 29 February between", today: at(2026, 3, 8), birthday: "1990-03-07", days: 364, date: "07/03" },
    { case: "yesterday, a 29 February between", today: at(2027, 3, 8), birthday: "1990-03-07", days: 365, date: "07/03" },
    { case: "29 February counts as 1 March in a non-leap year", today: at(2026, 2, 27), birthday: "2000-02-29", days: 2, date: "29/02" },
    { case: "29 February in a leap year", today: at(2028, 2, 27), birthday: "2000-02-29", days: 2, date: "29/02" },
    { case: "parts without leading zeros", today: at(2026, 3, 1), birthday: "1990-3-7", days: 6, date: "07/03" },
    { case: "the year part is ignored", today: at(2026, 3, 1), birthday: "xxxx-03-07", days: 6, date: "07/03" },
    { case: "next year when passed", today: at(2026, 12, 31), birthday: "1990-01-01", days: 1, date: "01/01" },
  ])("$case", ({ today, birthday, days, date }) => {
    const [row] = upcomingBirthdays([client("Ana", birthday)], today);
    expect(row).toMatchObject({ daysLeft: days, date });
  });

  it.each([
    ["missing", null],
    ["empty", ""],
    ["blank", "   "],
    ["two parts", "03-07"],
    ["four parts", "1990-03-07-01"],
    ["a month that is no number", "1990-ma-07"],
    ["a day that is no number", "1990-03-7a"],
    ["slashes", "07/03/1990"],
  ])("leaves out a birthday that is %s", (_, birthday) => {
    expect(upcomingBirthdays([client("Ana", birthday)], at(2026, 3, 1))).toEqual([]);
  });

  it("keeps the five nearest, soonest first, ties in list order", () => {
    const clients = [
      client("Ana", "1990-03-20"),
      client("Bia", "1990-03-02"),
      client("Caio", "1990-03-10"),
      client("Davi", "1990-03-02"),
      client("Edu", ""),
      client("Fabi", "1990-03-05"),
      client("Gil", "1990-03-10"),
      client("Hugo", "1990-04-01"),
    ];
    const rows = upcomingBirthdays(clients, at(2026, 3, 1));
    expect(rows.map((r) => [r.client.name, r.daysLeft])).toEqual([
      ["Bia", 1],
      ["Davi", 1],
      ["Fabi", 4],
      ["Caio", 9],
      ["Gil", 9],
    ]);
  });
});

describe("whenLabel", () => {
  it.each([
    [0, "Hoje! 🎉🎂"],
    [1, "Amanhã"],
    [2, "Em 2 dias"],
    [364, "Em 364 dias"],
  ])("%i days read %s", (days, label) => expect(whenLabel(days)).toBe(label));
});
