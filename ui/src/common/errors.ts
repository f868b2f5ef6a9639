// Commands reject with their error text; anything else is turned into text.
export function errorText(error: unknown, fallback: string): string {
  const text = error instanceof Error ? error.message : typeof error === "string" ? error : String(error ?? "");
  return text === "" ? fallback : text;
}
