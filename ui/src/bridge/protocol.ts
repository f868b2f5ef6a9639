// The wire form of the bridge's calls, shared by the bridge the host injects and the tests' fake
// host. Small calls travel as script messages; large ones as the body of a POST on the page's own
// scheme, where megabytes cross far faster than inside a message.

/** Where calls and large replies travel as bodies: the program's own scheme. */
export const SCHEME_ORIGIN = "quirovana://localhost";
/** POST SCHEME_ORIGIN + CALL_PATH + the command name (URI-encoded): one call. */
export const CALL_PATH = "/ipc/";
/** POST SCHEME_ORIGIN + REPLY_PATH + a ticket: the large reply of a call made by message. */
export const REPLY_PATH = "/ipc-reply/";
/** GET SCHEME_ORIGIN + PHOTO_PATH + a stored file name (URI-encoded): one stored photo's bytes. */
export const PHOTO_PATH = "/photo/";
/** The query that asks for a stored photo's smaller copy, for a gallery tile. */
export const TILE_QUERY = "tile";
/** The request header carrying the per-run key. */
export const KEY_HEADER = "Quirovana-Key";
/**
 * The request header listing the byte arrays that follow the JSON text in the body, in order:
 * "name=length" entries (name URI-encoded) joined by ",".
 */
export const BYTES_HEADER = "Quirovana-Bytes";
/** The request header carrying the body's length in bytes: the host reads the body once into a buffer of it. */
export const LENGTH_HEADER = "Quirovana-Length";
/** The status of a scheme reply whose body is the failure's JSON string (success is 200). */
export const FAILURE_STATUS = 400;

/** Arrays of byte values this long or longer cross as raw bytes; shorter ones stay in the JSON. */
export const BYTES_MIN = 4096;
/** A call whose JSON text is this long or longer (or that carries bytes) travels on the scheme. */
export const LARGE_CALL = 64 * 1024;
/** A message reply of "<callback id> " + TICKET_MARK + ticket says: fetch the reply's body. */
export const TICKET_MARK = "@";

/** One byte array taken out of the arguments, to travel after the JSON text. */
export interface ByteArgument {
  name: string;
  bytes: Uint8Array;
}

/** A call's arguments as they travel: the JSON text, and the byte arrays it leaves out (as null). */
export interface EncodedArgs {
  json: string;
  bytes: ByteArgument[];
}

/** JSON.stringify, with "" for what JSON cannot write (a function, undefined): the host reads that as no arguments. */
function stringifyArgs(args: unknown, replacer?: (this: unknown, key: string, value: unknown) => unknown): string {
  return (JSON.stringify(args, replacer) as string | undefined) ?? "";
}

/** The array's bytes, or undefined when it is no long array of byte values. One pass checks and copies. */
function byteArray(value: unknown): Uint8Array | undefined {
  if (!Array.isArray(value) || value.length < BYTES_MIN) return undefined;
  const bytes = new Uint8Array(value.length);
  for (let i = 0; i < value.length; i += 1) {
    const x: unknown = value[i];
    if (typeof x !== "number" || (x & 255) !== x) return undefined;
    bytes[i] = x;
  }
  return bytes;
}

/**
 * The arguments' JSON text, with each long array of byte values of a plain object's own keys left
 * out (written as null) and carried beside it. Anything else is written as JSON.stringify does.
 */
export function encodeArgs(args: unknown): EncodedArgs {
  const bytes: ByteArgument[] = [];
  if (args === null || typeof args !== "object" || Array.isArray(args) || typeof (args as { toJSON?: unknown }).toJSON === "function") {
    return { json: stringifyArgs(args), bytes };
  }
  const taken = new Set<string>();
  for (const name of Object.keys(args)) {
    const value = byteArray((args as Record<string, unknown>)[name]);
    if (value === undefined) continue;
    bytes.push({ name, bytes: value });
    taken.add(name);
  }
  if (bytes.length === 0) return { json: stringifyArgs(args), bytes };
  const json = stringifyArgs(args, function (this: unknown, key: string, value: unknown) {
    return this === args && taken.has(key) ? null : value;
  });
  return { json, bytes };
}

/** Whether a call travels on the scheme rather than as a message. */
export function isLargeCall(encoded: EncodedArgs): boolean {
  return encoded.bytes.length > 0 || encoded.json.length >= LARGE_CALL;
}

/** The BYTES_HEADER value for the byte arrays of a call. */
export function bytesHeader(bytes: readonly ByteArgument[]): string {
  return bytes.map((b) => `${encodeURIComponent(b.name)}=${b.bytes.length}`).join(",");
}

/** A scheme call's body: the JSON text in UTF-8, then each byte array's bytes. */
export function callBody(encoded: EncodedArgs): Uint8Array {
  const text = new TextEncoder().encode(encoded.json);
  let size = text.length;
  for (const b of encoded.bytes) size += b.bytes.length;
  const body = new Uint8Array(size);
  body.set(text, 0);
  let at = text.length;
  for (const b of encoded.bytes) {
    body.set(b.bytes, at);
    at += b.bytes.length;
  }
  return body;
}

/** A message reply read: the callback to run and either its JSON text or the ticket of a large reply. */
export type MessageReply = { callback: number; json: string } | { callback: number; ticket: string };

/** Reads "<callback id> <JSON text>" or "<callback id> @<ticket>". */
export function readMessageReply(reply: string): MessageReply {
  const space = reply.indexOf(" ");
  const callback = Number(reply.slice(0, space));
  if (reply.startsWith(TICKET_MARK, space + 1)) return { callback, ticket: reply.slice(space + 1 + TICKET_MARK.length) };
  return { callback, json: reply.slice(space + 1) };
}
