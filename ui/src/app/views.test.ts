import { describe, expect, it } from "vitest";
import { testUser as user } from "../test/records";
import { canSeeView, listedViews } from "./views";

describe("canSeeView", () => {
  it("keeps team, services and settings to administrators", () => {
    for (const view of ["team", "services", "settings"] as const) {
      expect(canSeeView(view, user("admin"))).toBe(true);
      expect(canSeeView(view, user("barber"))).toBe(false);
    }
    for (const view of ["dashboard", "agenda", "clients", "cash"] as const) {
      expect(canSeeView(view, user("barber"))).toBe(true);
    }
  });
});

describe("listedViews", () => {
  it("lists every view to administrators, in the sidebar's order", () => {
    expect(listedViews(user("admin")).map((entry) => entry.key)).toEqual(["dashboard", "agenda", "cash", "clients", "team", "services", "settings"]);
  });

  it("leaves the cash view out of a professional's sidebar although the professional may see it", () => {
    expect(listedViews(user("barber")).map((entry) => entry.key)).toEqual(["dashboard", "agenda", "clients"]);
    expect(canSeeView("cash", user("barber"))).toBe(true);
  });
});
