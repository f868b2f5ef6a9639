// A professional's per-service commission percents, kept by the native side as one JSON text that
// it never reads. The team form writes it; the agenda's commission split reads it.
//
// A Map keeps the members in the order they entered it, so stored members stay first and in their
// stored order and new ones follow. (Reading goes through a plain object, whose only reordering is
// of array-index keys; service ids are UUIDs or the seeded "s1".."s5", never such keys.)

/** Service id -> percent. Values read from a stored text are kept as they were, numbers or not. */
export type CommissionOverrides = ReadonlyMap<string, unknown>;

export type OverridesReading = { ok: true; overrides: CommissionOverrides } | { ok: false; error: unknown };

/**
 * Reads a stored text. No text, or an empty one, is no override. A text that is not a JSON object
 * (bad JSON, or an array, a number, null) cannot hold overrides and is reported as an error.
 */
export function readCommissionOverrides(text: string | null | undefined): OverridesReading {
  if (!text) return { ok: true, overrides: new Map() };
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (error) {
    return { ok: false, error };
  }
  if (parsed === null || typeof parsed !== "object" || Array.isArray(parsed)) {
    return { ok: false, error: new SyntaxError(`not a JSON object: ${text}`) };
  }
  return { ok: true, overrides: new Map(Object.entries(parsed)) };
}

/** The stored form: compact JSON, members in map order, numbers in their shortest form, "{}" when empty. */
export function writeCommissionOverrides(overrides: CommissionOverrides): string {
  const members = [...overrides].map(([id, value]) => `${JSON.stringify(id)}:${JSON.stringify(value)}`);
  return `{${members.join(",")}}`;
}

/** The override a professional has for a service, when it is a number (0 included). */
export function overrideRate(overrides: CommissionOverrides, serviceId: string): number | undefined {
  const value = overrides.get(serviceId);
  return typeof value === "number" ? value : undefined;
}

/**
 * What an override field's text means: the number at its start limited to 0..100, or none for a
 * text that does not start with a number (an emptied field included).
 */
export function readOverrideField(text: string): number | null {
  const value = Number.parseFloat(text);
  if (Number.isNaN(value)) return null;
  return Math.min(100, Math.max(0, value));
}

/** The overrides after a field of the panel changed: the member set, or removed when the field says none. */
export function applyOverrideField(overrides: CommissionOverrides, serviceId: string, text: string): CommissionOverrides {
  const next = new Map(overrides);
  const value = readOverrideField(text);
  if (value === null) next.delete(serviceId);
  else next.set(serviceId, value);
  return next;
}

/** The field's shown text for a service: its override as text, or empty. */
export function overrideFieldText(overrides: CommissionOverrides, serviceId: string): string {
  const value = overrides.get(serviceId);
  return value === undefined ? "" : String(value);
}
