import { describe, expect, it } from "vitest";
import { hasOwner, isAdmin } from "./roles";
import { testUser as user } from "../test/records";


describe("roles", () => {
  it.each([
    ["no profile", [], false],
    ["professionals only", [user("barber", "a"), user("barber", "b")], false],
    ["an administrator among them", [user("barber"), user("admin")], true],
  ])("hasOwner: %s", (_case, users, expected) => {
    expect(hasOwner(users)).toBe(expected);
  });

  it("isAdmin holds for the administrator role only, and not for nobody", () => {
    expect(isAdmin(user("admin"))).toBe(true);
    expect(isAdmin(user("barber"))).toBe(false);
    expect(isAdmin(null)).toBe(false);
  });
});
