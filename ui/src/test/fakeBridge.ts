import { createBridge } from "../bridge/hostBridge";
import { BYTES_HEADER, CALL_PATH, FAILURE_STATUS, PHOTO_PATH, REPLY_PATH, SCHEME_ORIGIN, TICKET_MARK, TILE_QUERY } from "../bridge/protocol";
import type * as api from "../common/api/commands";
import type { ArgsOf } from "../common/api/commands";
import type { Infer } from "../common/api/schema";

/** The page's declared commands by the host's name, so that a fake answers only what a host could. */
type Declared = Extract<(typeof api)[keyof typeof api], { readonly command: string }>;
type ByName = { [C in Declared as C["command"]]: C };
export type CommandName = keyof ByName;

/** A command that answers nothing may also return nothing. */
type Answer<R> = null extends R ? R | void : R;
export type Handler<N extends CommandName> = (
  args: ArgsOf<ByName[N]["args"]>,
) => Answer<Infer<ByName[N]["reply"]>> | Promise<Answer<Infer<ByName[N]["reply"]>>>;
/** Any name, any answer: the shell's own operations (dialogs, events) and the bridge's own tests. */
type RawHandler = (args: Record<string, unknown>) => unknown;
export type Handlers = { [N in CommandName]?: Handler<N> } & { [shell: `shell:${string}`]: RawHandler };

export interface FakeBridge {
  /** Every call as the host receives it (arguments after their JSON trip). */
  calls: { cmd: string; args: Record<string, unknown> }[];
  /** Command names in call order, without the shell's own event plumbing. */
  commands(): string[];
  handle<N extends CommandName | `shell:${string}`>(cmd: N, handler: N extends CommandName ? Handler<N> : RawHandler): void;
  /**
   * Delivers a shell event (e.g. "window://focus") as the host does: each listener's page callback
   * runs with the bare payload, in the order the listeners were registered.
   */
  emit(event: string, payload?: unknown): void;
  /** Whether a listener for the event is registered on the host and its page callback still exists. */
  listening(event: string): boolean;
  /** The stored photos the host serves, by stored name: a tile's copy is "tile:" and the photo's text. */
  photos: Map<string, string>;
  /** The photo loads as requested: the stored name, then "?tile" for a tile's copy. */
  photoLoads: string[];
}

const KEY = "fake-call-key";
/** Replies this long or longer go back as tickets, as the host sends them. */
const LARGE_REPLY = 64 * 1024;

interface Outcome {
  ok: boolean;
  json: string;
}

interface Message {
  key: string;
  cmd: string;
  args: string;
  ok: number;
  err: number;
}

/** Installs the page's real bridge over a fake host whose commands answer as the page declares them. */
export function installFakeBridge(handlers: Handlers = {}): FakeBridge {
  return installFakeTransport(handlers as Record<string, RawHandler>);
}

/**
 * Installs the page's real bridge over a fake host. Each command answers through its handler; a
 * handler that throws makes the call reject with the thrown text, as the host does with a command's
 * error text. Arguments and replies cross as the host's wire carries them, so a handler never shares
 * objects with the page, and values JSON cannot carry arrive as the host sees them. Any name and any
 * answer go: the bridge's own tests carry commands no host has.
 */
export function installFakeTransport(handlers: Record<string, RawHandler> = {}): FakeBridge {
  const table = new Map(Object.entries(handlers));
  const listeners: { event: string; id: number; handler: number }[] = [];
  const tickets = new Map<string, string>();
  let nextListenerId = 1;
  let nextTicket = 1;
  const calls: FakeBridge["calls"] = [];

  async function run(cmd: string, received: Record<string, unknown>): Promise<unknown> {
    calls.push({ cmd, args: received });
    if (cmd === "shell:event|listen") {
      const id = nextListenerId++;
      listeners.push({ event: String(received.event), id, handler: Number(received.handler) });
      return id;
    }
    if (cmd === "shell:event|unlisten") {
      const at = listeners.findIndex((l) => l.event === received.event && l.id === received.eventId);
      if (at >= 0) listeners.splice(at, 1);
      return null;
    }
    const handler = table.get(cmd);
    if (!handler) throw `Command ${cmd} not found`;
    return handler(received);
  }

  async function answer(cmd: string, received: Record<string, unknown>): Promise<Outcome> {
    try {
      const value = await run(cmd, received);
      return { ok: true, json: JSON.stringify(value === undefined ? null : value) };
    } catch (error) {
      const text = typeof error === "string" ? error : String((error as Error).message ?? error);
      return { ok: false, json: JSON.stringify(text) };
    }
  }

  async function post(message: object): Promise<unknown> {
    const { key, cmd, args, ok, err } = message as Message;
    if (key !== KEY) return new Promise(() => {});
    const outcome = await answer(cmd, args === "" ? {} : JSON.parse(args));
    const reply = outcome.json.length < LARGE_REPLY ? outcome.json : TICKET_MARK + String(nextTicket);
    if (outcome.json.length >= LARGE_REPLY) tickets.set(String(nextTicket++), outcome.json);
    return `${outcome.ok ? ok : err} ${reply}`;
  }

  // The arguments of a call on the scheme: the JSON text, then the byte arrays its header lists.
  function schemeArgs(body: Uint8Array, bytesHeader: string | null): Record<string, unknown> {
    const parts = (bytesHeader ?? "")
      .split(",")
      .filter((p) => p !== "")
      .map((p) => ({ name: decodeURIComponent(p.split("=")[0]), size: Number(p.split("=")[1]) }));
    let at = body.length - parts.reduce((sum, p) => sum + p.size, 0);
    const text = new TextDecoder().decode(body.subarray(0, at));
    const args = text === "" ? {} : JSON.parse(text);
    for (const p of parts) {
      args[p.name] = Array.from(body.subarray(at, at + p.size));
      at += p.size;
    }
    return args;
  }

  const photos = new Map<string, string>();
  const photoLoads: string[] = [];

  // A stored photo as the host serves it. Its body is the page's own kind of Blob, which the
  // page's FileReader reads.
  function photo(request: string): Response {
    photoLoads.push(request);
    const [name, query] = request.split("?");
    const stored = photos.get(decodeURIComponent(name));
    if (stored === undefined) return new Response('"Foto não encontrada."', { status: 404 });
    // Without a type, as the engine gives the scheme's answers.
    const blob = new Blob([query === TILE_QUERY ? `tile:${stored}` : stored]);
    return { status: 200, blob: async () => blob } as unknown as Response;
  }

  async function fetch(url: string, init: RequestInit): Promise<Response> {
    const headers = new Headers(init.headers);
    const path = url.slice(SCHEME_ORIGIN.length);
    if (path.startsWith(PHOTO_PATH)) return photo(path.slice(PHOTO_PATH.length));
    if (path.startsWith(REPLY_PATH)) {
      const text = tickets.get(path.slice(REPLY_PATH.length));
      tickets.delete(path.slice(REPLY_PATH.length));
      return new Response(text ?? '"no such reply"', { status: text === undefined ? 404 : 200 });
    }
    const cmd = decodeURIComponent(path.slice(CALL_PATH.length));
    const outcome = await answer(cmd, schemeArgs(init.body as Uint8Array, headers.get(BYTES_HEADER)));
    return new Response(outcome.json, { status: outcome.ok ? 200 : FAILURE_STATUS });
  }

  const ipc = createBridge(KEY, { post, fetch });
  // The page's callbacks that still exist, so that `listening` can tell a removed one.
  const live = new Set<number>();
  window.__QUIROVANA_IPC__ = {
    ...ipc,
    transformCallback(callback, once) {
      const id = ipc.transformCallback(callback, once);
      if (!once) live.add(id);
      return id;
    },
    unregisterCallback(id) {
      live.delete(id);
      ipc.unregisterCallback(id);
    },
  };

  const registered = (event: string) => listeners.filter((l) => l.event === event);
  return {
    calls,
    commands: () => calls.map((c) => c.cmd).filter((c) => !c.startsWith("shell:")),
    handle: (cmd, handler) => void table.set(cmd, handler as RawHandler),
    emit(event, payload = null) {
      for (const { handler } of registered(event)) ipc.__runCallback(KEY, handler, JSON.parse(JSON.stringify(payload)));
    },
    listening: (event) => registered(event).some((l) => live.has(l.handler)),
    photos,
    photoLoads,
  };
}

export function removeFakeBridge(): void {
  delete window.__QUIROVANA_IPC__;
}
