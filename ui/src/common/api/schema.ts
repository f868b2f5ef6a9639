// Shapes of the values that cross between the page and the host, declared once as small runtime
// descriptions: the page's types are derived from them, and the contract test checks the host's
// real replies against them, so that a key renamed, moved or given another kind on either side
// fails the tests instead of a screen.

export type Shape =
  | { kind: "text" }
  | { kind: "number" }
  | { kind: "integer" }
  | { kind: "boolean" }
  | { kind: "null" }
  | { kind: "bytes" }
  | { kind: "nullable"; of: Shape }
  | { kind: "list"; of: Shape }
  | { kind: "pair"; of: readonly [Shape, Shape] }
  | { kind: "record"; name: string; fields: Readonly<Record<string, Shape>> };

/** A shape carrying the page's type of the values it describes. */
export interface Schema<T> {
  readonly shape: Shape;
  /** Never set: it only carries T for Infer. */
  readonly type?: () => T;
}

export type Infer<S> = S extends Schema<infer T> ? T : never;

function schema<T>(shape: Shape): Schema<T> {
  return { shape };
}

/** A text; T narrows it to the values the page knows (the host may still send others). */
export const text = <T extends string = string>(): Schema<T> => schema<T>({ kind: "text" });
export const number: Schema<number> = schema({ kind: "number" });
export const integer: Schema<number> = schema({ kind: "integer" });
export const boolean: Schema<boolean> = schema({ kind: "boolean" });
/** The reply of a command that answers nothing. */
export const nothing: Schema<null> = schema({ kind: "null" });
/** A file's bytes as the array of byte values the host reads. */
export const bytes: Schema<number[]> = schema({ kind: "bytes" });

export function nullable<T>(of: Schema<T>): Schema<T | null> {
  return schema({ kind: "nullable", of: of.shape });
}

export function list<T>(of: Schema<T>): Schema<T[]> {
  return schema({ kind: "list", of: of.shape });
}

export function pair<A, B>(first: Schema<A>, second: Schema<B>): Schema<[A, B]> {
  return schema({ kind: "pair", of: [first.shape, second.shape] });
}

type Fields = Record<string, Schema<unknown>>;
export type RecordOf<F extends Fields> = { [K in keyof F]: Infer<F[K]> };

/** An object with exactly these keys, in this order. */
export function record<F extends Fields>(name: string, fields: F): Schema<RecordOf<F>> {
  const shapes: Record<string, Shape> = {};
  for (const [key, field] of Object.entries(fields)) shapes[key] = field.shape;
  return schema({ kind: "record", name, fields: shapes });
}

function kindOf(value: unknown): string {
  if (value === null) return "null";
  if (Array.isArray(value)) return "list";
  return typeof value;
}

/**
 * Where `value` departs from `shape`: one line per departure ("path: what was expected, what was
 * found"), none when it matches. With `requireItems`, an empty list is a departure too, so that a
 * sample reply leaves no record shape unchecked.
 */
export function departures(shape: Shape, value: unknown, path = "reply", requireItems = false): string[] {
  const found = `${path}: expected ${describe(shape)}, found ${kindOf(value)}`;
  switch (shape.kind) {
    case "text":
      return typeof value === "string" ? [] : [found];
    case "number":
      return typeof value === "number" ? [] : [found];
    case "integer":
      return Number.isInteger(value) ? [] : [found];
    case "boolean":
      return typeof value === "boolean" ? [] : [found];
    case "null":
      return value === null ? [] : [found];
    case "bytes":
      return Array.isArray(value) && value.every((b) => Number.isInteger(b) && b >= 0 && b <= 255) ? [] : [found];
    case "nullable":
      return value === null ? [] : departures(shape.of, value, path, requireItems);
    case "list": {
      if (!Array.isArray(value)) return [found];
      if (requireItems && value.length === 0) return [`${path}: an empty list checks no ${describe(shape.of)}`];
      return value.flatMap((item, i) => departures(shape.of, item, `${path}[${i}]`, requireItems));
    }
    case "pair":
      if (!Array.isArray(value) || value.length !== 2) return [found];
      return shape.of.flatMap((of, i) => departures(of, value[i], `${path}[${i}]`, requireItems));
    case "record": {
      if (kindOf(value) !== "object") return [found];
      const expected = Object.keys(shape.fields);
      const actual = Object.keys(value as object);
      if (expected.join() !== actual.join()) {
        return [`${path}: ${shape.name} keys [${actual.join(", ")}], expected [${expected.join(", ")}]`];
      }
      return expected.flatMap((key) => departures(shape.fields[key], (value as Record<string, unknown>)[key], `${path}.${key}`, requireItems));
    }
  }
}

function describe(shape: Shape): string {
  switch (shape.kind) {
    case "nullable":
      return `${describe(shape.of)} or null`;
    case "list":
      return `list of ${describe(shape.of)}`;
    case "pair":
      return `pair of ${describe(shape.of[0])} and ${describe(shape.of[1])}`;
    case "record":
      return shape.name;
    default:
      return shape.kind;
  }
}
