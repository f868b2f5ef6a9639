// The bridge to the native host, injected by the host at document start, before any script of the
// page runs. Script in the page must never see the per-run key: it lives in this closure only; the
// message and fetch it goes through were taken at start, so later swaps of the page's globals do
// not reach it; and every object that holds it has no prototype, so no setter or getter defined
// on Object.prototype is ever run with it in reach.
import type { QuirovanaIpc } from "./core";
import {
  BYTES_HEADER,
  CALL_PATH,
  FAILURE_STATUS,
  KEY_HEADER,
  LENGTH_HEADER,
  PHOTO_PATH,
  REPLY_PATH,
  SCHEME_ORIGIN,
  TILE_QUERY,
  bytesHeader,
  callBody,
  encodeArgs,
  isLargeCall,
  readMessageReply,
  type EncodedArgs,
} from "./protocol";

/** How the bridge reaches the host: its script message handler and the page's fetch, as they were at start. */
export interface HostChannels {
  /** Posts one message; resolves with the host's reply text, rejects with its error. */
  post(message: object): Promise<unknown>;
  fetch(url: string, init: RequestInit): Promise<Response>;
}

/** The bridge as installed: the page's interface, and the entry through which the host runs a callback. */
export interface HostBridge extends QuirovanaIpc {
  __runCallback(key: string, id: number, payload: unknown): void;
}

interface MessageHandler {
  postMessage(message: unknown): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers: Record<string, MessageHandler | undefined> };
  }
}

function errorText(e: unknown): string {
  const message = (e as { message?: unknown } | null | undefined)?.message;
  return String(message !== undefined ? message : e);
}

/** The bridge over the given channels. Calls answer exactly as the host answers them; `key` goes with every call. */
export function createBridge(key: string, channels: HostChannels): HostBridge {
  const { post, fetch } = channels;
  const callbacks: Record<number, { run: (payload: unknown) => void; once: boolean } | undefined> = Object.create(null);

  function randomId(): number {
    const buffer = new Uint32Array(1);
    do crypto.getRandomValues(buffer);
    while (buffer[0] === 0 || callbacks[buffer[0]] !== undefined);
    return buffer[0];
  }

  function transformCallback(run: (payload: unknown) => void, once = false): number {
    const id = randomId();
    callbacks[id] = { run, once: !!once };
    return id;
  }

  function unregisterCallback(id: number): void {
    delete callbacks[id];
  }

  function runCallback(id: number, payload: unknown): void {
    const entry = callbacks[id];
    if (!entry) return;
    if (entry.once) delete callbacks[id];
    entry.run(payload);
  }

  /** The headers of a request on the scheme: the key, and for a call its body's length and the layout of its byte arrays. */
  function schemeHeaders(body?: Uint8Array, bytes?: string): Record<string, string> {
    const headers: Record<string, string> = Object.create(null) as Record<string, string>;
    headers[KEY_HEADER] = key;
    if (body !== undefined) headers[LENGTH_HEADER] = String(body.length);
    if (bytes !== undefined) headers[BYTES_HEADER] = bytes;
    return headers;
  }

  /** Why a response failed: the failure's value, or its status and text. */
  async function failureOf(response: Response): Promise<unknown> {
    const text = await response.text();
    try {
      return JSON.parse(text) as unknown;
    } catch {
      return `${response.status} ${text}`;
    }
  }

  /** A stored photo: only an address under the scheme's photo path is ever fetched with the key. */
  function photo(address: string, tile: boolean): Promise<Blob> {
    const url = String(address);
    if (!url.startsWith(SCHEME_ORIGIN + PHOTO_PATH) || url.includes("?")) return Promise.reject("not a stored photo's address: " + url);
    const init = { __proto__: null, method: "GET", headers: schemeHeaders() } as RequestInit;
    return fetch(tile ? `${url}?${TILE_QUERY}` : url, init).then(
      async (response) => (response.status === 200 ? response.blob() : Promise.reject(await failureOf(response))),
      (e: unknown) => Promise.reject(errorText(e)),
    );
  }

  /** A POST on the scheme: resolves with the reply's value, rejects with the failure's value or the load's error. */
  function schemeRequest(path: string, headers: Record<string, string>, body?: Uint8Array): Promise<unknown> {
    const init = { __proto__: null, method: "POST", headers, body } as RequestInit;
    return fetch(SCHEME_ORIGIN + path, init).then(
      async (response) => {
        const text = await response.text();
        if (response.status === 200) return JSON.parse(text) as unknown;
        return Promise.reject(response.status === FAILURE_STATUS ? (JSON.parse(text) as unknown) : `${response.status} ${text}`);
      },
      (e: unknown) => Promise.reject(errorText(e)),
    );
  }

  function callOnScheme(cmd: string, encoded: EncodedArgs): Promise<unknown> {
    const body = callBody(encoded);
    const headers = schemeHeaders(body, encoded.bytes.length > 0 ? bytesHeader(encoded.bytes) : undefined);
    return schemeRequest(CALL_PATH + encodeURIComponent(cmd), headers, body);
  }

  function callByMessage(cmd: string, encoded: EncodedArgs, resolve: (value: unknown) => void, reject: (reason: unknown) => void): void {
    const ok = transformCallback((value) => {
      unregisterCallback(err);
      resolve(value);
    }, true);
    const err = transformCallback((reason) => {
      unregisterCallback(ok);
      reject(reason);
    }, true);
    const failed = (e: unknown) => runCallback(err, errorText(e));
    post({ __proto__: null, key, cmd, args: encoded.json, ok, err }).then((reply) => {
      try {
        const read = readMessageReply(String(reply));
        if ("json" in read) {
          runCallback(read.callback, JSON.parse(read.json));
          return;
        }
        schemeRequest(REPLY_PATH + read.ticket, schemeHeaders()).then((value) => runCallback(read.callback, value), failed);
      } catch (e) {
        failed(e);
      }
    }, failed);
  }

  function invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown> {
    return new Promise((resolve, reject) => {
      const name = String(cmd);
      let encoded: EncodedArgs;
      try {
        encoded = encodeArgs(args === undefined ? {} : args);
      } catch (e) {
        reject(String(e));
        return;
      }
      if (isLargeCall(encoded)) callOnScheme(name, encoded).then(resolve, reject);
      else callByMessage(name, encoded, resolve, reject);
    });
  }

  return {
    invoke,
    transformCallback,
    unregisterCallback,
    photo,
    __runCallback(callerKey, id, payload) {
      if (callerKey === key) runCallback(id, payload);
    },
  };
}

/** Defines `window.__QUIROVANA_IPC__` once, over the named message handler and the page's fetch as they are now. */
export function installBridge(key: string, handlerName: string): void {
  if (window.__QUIROVANA_IPC__) return;
  const handler = window.webkit?.messageHandlers[handlerName];
  if (!handler) return;
  const bridge = createBridge(key, { post: handler.postMessage.bind(handler), fetch: window.fetch.bind(window) });
  Object.defineProperty(window, "__QUIROVANA_IPC__", { value: Object.freeze(bridge), writable: false, configurable: false, enumerable: false });
}
