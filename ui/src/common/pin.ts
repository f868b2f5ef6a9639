export const PIN_MAX_LENGTH = 6;

/** What a PIN field keeps of a typed text: its digits, at most the first six. */
export function filterPinInput(typed: string): string {
  return typed.replace(/\D/g, "").slice(0, PIN_MAX_LENGTH);
}

export function isPinLengthValid(pin: string): boolean {
  return pin.length >= 4 && pin.length <= PIN_MAX_LENGTH;
}
