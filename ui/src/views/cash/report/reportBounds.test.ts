import { describe, expect, it } from "vitest";
import { restoreZoneAfterEach, setZone } from "../../../test/timeZone";
import { boundDayText, localDateText, reportBounds, type ReportPeriod } from "./reportBounds";

restoreZoneAfterEach();

function boundsIn(zone: string, now: [number, number, number, number?], period: ReportPeriod, first = "", last = "") {
  setZone(zone);
  const [year, month, day, hour = 15] = now;
  return reportBounds(period, new Date(year, month - 1, day, hour, 30, 0), first, last);
}

describe("reportBounds", () => {
  it.each<[string, string, [number, number, number, number?], ReportPeriod, string, string, string, string]>([
    // zone three hours behind UTC, the day's two ends
    ["hoje west of UTC", "America/Sao_Paulo", [2024, 5, 10], "hoje", "", "", "2024-05-10T00:00:00-03:00", "2024-05-10T23:59:59-03:00"],
    ["half-hour zone east of UTC", "Asia/Kolkata", [2024, 5, 10], "hoje", "", "", "2024-05-10T00:00:00+05:30", "2024-05-10T23:59:59+05:30"],
    ["UTC itself signs +", "UTC", [2024, 5, 10], "hoje", "", "", "2024-05-10T00:00:00+00:00", "2024-05-10T23:59:59+00:00"],
    // 12 May 2024 is a Sunday: the week began on Monday the 6th
    ["semana on a Sunday", "UTC", [2024, 5, 12], "semana", "", "", "2024-05-06T00:00:00+00:00", "2024-05-12T23:59:59+00:00"],
    ["semana on a Monday starts today", "UTC", [2024, 5, 13], "semana", "", "", "2024-05-13T00:00:00+00:00", "2024-05-13T23:59:59+00:00"],
    // March 2024 began on a Friday: on the 3rd the week's Monday is 26 February (leap year)
    ["semana rolls into the previous month", "UTC", [2024, 3, 3], "semana", "", "", "2024-02-26T00:00:00+00:00", "2024-03-03T23:59:59+00:00"],
    ["semana across a year", "UTC", [2025, 1, 1], "semana", "", "", "2024-12-30T00:00:00+00:00", "2025-01-01T23:59:59+00:00"],
    ["mes from day 1", "UTC", [2024, 5, 20], "mes", "", "", "2024-05-01T00:00:00+00:00", "2024-05-20T23:59:59+00:00"],
    ["mes on day 1 is one day", "UTC", [2024, 5, 1], "mes", "", "", "2024-05-01T00:00:00+00:00", "2024-05-01T23:59:59+00:00"],
    ["personalizado reads its two days", "America/Sao_Paulo", [2024, 5, 10], "personalizado", "2024-04-02", "2024-04-30", "2024-04-02T00:00:00-03:00", "2024-04-30T23:59:59-03:00"],
    ["personalizado first day after last is sent as is", "UTC", [2024, 5, 10], "personalizado", "2024-05-09", "2024-05-01", "2024-05-09T00:00:00+00:00", "2024-05-01T23:59:59+00:00"],
    // each bound carries the offset of its own moment: New York moved to summer time on 10 March 2024
    ["each bound its own offset", "America/New_York", [2024, 3, 12], "personalizado", "2024-03-01", "2024-03-12", "2024-03-01T00:00:00-05:00", "2024-03-12T23:59:59-04:00"],
  ])("%s", (_name, zone, now, period, first, last, startDate, endDate) => {
    expect(boundsIn(zone, now, period, first, last)).toEqual({ startDate, endDate });
  });

  it("takes today in the local zone, not in UTC", () => {
    // 22:30 on 10 May in São Paulo is already 11 May in UTC
    expect(boundsIn("America/Sao_Paulo", [2024, 5, 10, 22], "hoje").startDate).toBe("2024-05-10T00:00:00-03:00");
    expect(localDateText(new Date(2024, 4, 10, 22, 30))).toBe("2024-05-10");
  });
});

describe("boundDayText", () => {
  it.each([
    ["2024-05-10T00:00:00-03:00", "10/05/2024"],
    ["2024-12-31T23:59:59+05:30", "31/12/2024"],
  ])("%s -> %s", (bound, shown) => {
    setZone("Pacific/Kiritimati"); // +14:00: a zone shift must not move the day
    expect(boundDayText(bound)).toBe(shown);
  });
});
