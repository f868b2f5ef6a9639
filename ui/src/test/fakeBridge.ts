import type { QuirovanaIpc } from "../bridge/core";

type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeBridge {
  /** Every call as the host receives it (arguments after their JSON trip). */
  calls: { cmd: string; args: Record<string, unknown> }[];
  /** Command names in call order, without the shell's own event plumbing. */
  commands(): string[];
  handle(cmd: string, handler: Handler): void;
  /**
   * Delivers a shell event (e.g. "window://focus") as the host does: each listener's page callback
   * runs with the bare payload, in the order the listeners were registered.
   */
  emit(event: string, payload?: unknown): void;
  /** Whether a listener for the event is registered on the host and its page callback still exists. */
  listening(event: string): boolean;
}

// Arguments and replies cross the bridge as JSON text, so a handler never shares objects with the
// page, and values JSON cannot carry (undefined keys, non-finite numbers) arrive as the host sees them.
const jsonTrip = <T>(value: T): T => (value === undefined ? (null as T) : JSON.parse(JSON.stringify(value)));

/**
 * Installs a fake host bridge. Each command answers through its handler; a handler that throws makes
 * the call reject with the thrown text, as the host does with a command's error text.
 */
export function installFakeBridge(handlers: Record<string, Handler> = {}): FakeBridge {
  const table = new Map(Object.entries(handlers));
  const callbacks = new Map<number, { run: (payload: unknown) => void; once: boolean }>();
  const listeners: { event: string; id: number; handler: number }[] = [];
  let nextCallbackId = 1;
  let nextListenerId = 1;
  const calls: FakeBridge["calls"] = [];

  const runCallback = (id: number, payload: unknown) => {
    const entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    entry.run(jsonTrip(payload));
  };

  const ipc: QuirovanaIpc = {
    async invoke(cmd, args = {}) {
      const received = jsonTrip(args);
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
      try {
        return jsonTrip(await handler(received));
      } catch (error) {
        throw typeof error === "string" ? error : String((error as Error).message ?? error);
      }
    },
    transformCallback(callback, once = false) {
      const id = nextCallbackId++;
      callbacks.set(id, { run: callback, once });
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
  };
  window.__QUIROVANA_IPC__ = ipc;

  const registered = (event: string) => listeners.filter((l) => l.event === event);
  return {
    calls,
    commands: () => calls.map((c) => c.cmd).filter((c) => !c.startsWith("shell:")),
    handle: (cmd, handler) => table.set(cmd, handler),
    emit(event, payload = null) {
      for (const { handler } of registered(event)) runCallback(handler, payload);
    },
    listening: (event) => registered(event).some((l) => callbacks.has(l.handler)),
  };
}

export function removeFakeBridge(): void {
  delete window.__QUIROVANA_IPC__;
}
