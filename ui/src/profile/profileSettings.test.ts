import { describe, expect, it } from "vitest";
import type { User } from "../common/api";
import { checkProfileSettings, profileUpdateArgs } from "./profileSettings";

describe("checkProfileSettings", () => {
  it.each([
    ["blank name first", "  ", "1", "", "O nome não pode ficar em branco."],
    ["both PINs empty", "Lia", "", "", null],
    ["only the confirmation", "Lia", "", "1234", "Os PINs digitados não coincidem."],
    ["mismatch before length", "Lia", "12", "34", "Os PINs digitados não coincidem."],
    ["three digits twice", "Lia", "123", "123", "O PIN deve conter entre 4 e 6 dígitos numéricos."],
    ["valid PIN", "Lia", "4321", "4321", null],
  ])("%s", (_case, name, pin, confirmation, expected) => {
    expect(checkProfileSettings(name, pin, confirmation)).toBe(expected);
  });
});

describe("profileUpdateArgs", () => {
  const hidden: User = { id: "b1", name: "Rui", role: "barber", avatar_url: null, service_commissions: null, show_in_agenda: 0 };
  it("keeps role and agenda flag, trims the name, sends null for empty PIN and avatar", () => {
    expect(profileUpdateArgs(hidden, "  Rui Lima ", "", "")).toEqual({
      id: "b1",
      name: "Rui Lima",
      pin: null,
      role: "barber",
      avatarUrl: null,
      showInAgenda: 0,
    });
  });
});
