// The page side of the bridge to the native host. The host injects `__QUIROVANA_IPC__` before any
// page script runs; every command and shell facility goes through it.

export interface QuirovanaIpc {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  transformCallback(callback: (payload: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
}

declare global {
  interface Window {
    __QUIROVANA_IPC__?: QuirovanaIpc;
  }
}

function ipc(): QuirovanaIpc {
  const bridge = window.__QUIROVANA_IPC__;
  if (!bridge) throw new Error("bridge not available");
  return bridge;
}

/** Calls a command; resolves with its JSON reply, rejects with its error text. */
export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return ipc().invoke(cmd, args) as Promise<T>;
  } catch (e) {
    return Promise.reject(String(e));
  }
}

export function transformCallback(callback: (payload: unknown) => void, once = false): number {
  return ipc().transformCallback(callback, once);
}

export function unregisterCallback(id: number): void {
  ipc().unregisterCallback(id);
}
