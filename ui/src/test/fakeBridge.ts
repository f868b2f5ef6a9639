import type { QuirovanaIpc } from "../bridge/core";

type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeBridge {
  calls: { cmd: string; args: Record<string, unknown> }[];
  /** Command names in call order, without the shell's own event plumbing. */
  commands(): string[];
  handle(cmd: string, handler: Handler): void;
  /** Delivers a shell event (e.g. "window://focus") to the page's listeners. */
  emit(event: string, payload?: unknown): void;
  listening(event: string): boolean;
}

/**
 * Installs a fake host bridge. Each command answers through its handler; a handler that throws makes
 * the call reject with the thrown text, as the host does with a command's error text.
 */
export function installFakeBridge(handlers: Record<string, Handler> = {}): FakeBridge {
  const table = new Map(Object.entries(handlers));
  const callbacks = new Map<number, (payload: unknown) => void>();
  const listeners = new Map<string, number[]>();
  let nextId = 1;
  const calls: FakeBridge["calls"] = [];

  const ipc: QuirovanaIpc = {
    async invoke(cmd, args = {}) {
      calls.push({ cmd, args });
      if (cmd === "shell:event|listen") {
        const event = String(args.event);
        listeners.set(event, [...(listeners.get(event) ?? []), Number(args.handler)]);
        return nextId++;
      }
      if (cmd === "shell:event|unlisten") return null;
      const handler = table.get(cmd);
      if (!handler) throw `Command ${cmd} not found`;
      try {
        return await handler(args);
      } catch (error) {
        throw typeof error === "string" ? error : String((error as Error).message ?? error);
      }
    },
    transformCallback(callback) {
      const id = nextId++;
      callbacks.set(id, callback);
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
      for (const [event, ids] of listeners) listeners.set(event, ids.filter((i) => i !== id));
    },
  };
  window.__QUIROVANA_IPC__ = ipc;

  return {
    calls,
    commands: () => calls.map((c) => c.cmd).filter((c) => !c.startsWith("shell:")),
    handle: (cmd, handler) => table.set(cmd, handler),
    emit(event, payload = null) {
      for (const id of listeners.get(event) ?? []) callbacks.get(id)?.({ event, payload });
    },
    listening: (event) => (listeners.get(event) ?? []).some((id) => callbacks.has(id)),
  };
}

export function removeFakeBridge(): void {
  delete window.__QUIROVANA_IPC__;
}
