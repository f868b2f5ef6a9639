import { describe, expect, it } from "vitest";
import { checkNewProfile } from "./newProfile";

describe("checkNewProfile", () => {
  it.each([
    ["blank name, professional", "   ", "12", "34", true, "Por favor, informe o nome do barbeiro."],
    ["blank name, owner", "", "1234", "1234", false, "Por favor, informe o nome do proprietário."],
    ["short PIN before the mismatch", "Lia", "123", "999", true, "O PIN deve conter entre 4 e 6 dígitos numéricos."],
    ["mismatch", "Lia", "1234", "1235", true, "Os PINs digitados não coincidem."],
    ["valid", "Lia", "123456", "123456", true, null],
  ])("%s", (_case, name, pin, confirmation, hasOwner, expected) => {
    expect(checkNewProfile(name, pin, confirmation, hasOwner)).toBe(expected);
  });
});
