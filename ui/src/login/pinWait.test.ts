import { describe, expect, it } from "vitest";
import { pinWaitSeconds, pinWaitText, secondsUntil } from "./pinWait";

// The same waits and words as the host's own table, so that the count-down starts with the host's text.
const WAITS: [number, string][] = [
  [1, "Muitas tentativas. Tente novamente em 1 segundo."],
  [30, "Muitas tentativas. Tente novamente em 30 segundos."],
  [60, "Muitas tentativas. Tente novamente em 1 minuto."],
  [61, "Muitas tentativas. Tente novamente em 1 minuto e 1 segundo."],
  [150, "Muitas tentativas. Tente novamente em 2 minutos e 30 segundos."],
  [900, "Muitas tentativas. Tente novamente em 15 minutos."],
];

describe("a wait in the host's words", () => {
  it.each(WAITS)("%i s reads and is read back", (seconds, text) => {
    expect(pinWaitText(seconds)).toBe(text);
    expect(pinWaitSeconds(text)).toBe(seconds);
  });

  it.each(["PIN incorreto. Acesso negado.", "O PIN deve ter entre 4 e 6 dígitos.", "Muitas tentativas. Tente novamente em breve.", ""])(
    "any other refusal asks no wait: %j",
    (text) => {
      expect(pinWaitSeconds(text)).toBeNull();
    },
  );
});

describe("secondsUntil", () => {
  it.each([
    [30_000, 0, 30],
    [30_000, 1, 30],
    [30_000, 29_001, 1],
    [30_000, 30_000, 0],
    [30_000, 45_000, 0],
  ])("ends at %i, now %i: %i s", (endsAt, now, left) => {
    expect(secondsUntil(endsAt, now)).toBe(left);
  });
});
