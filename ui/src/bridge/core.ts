// The page side of the bridge to the native host. The host injects `__QUIROVANA_IPC__` before any
// page script runs; every command and shell facility goes through it.

export interface QuirovanaIpc {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  transformCallback(callback: (payload: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
  /** Loads a stored photo (or its tile's copy) by its address on the host's scheme; rejects with the host's text. */
  photo(address: string, tile: boolean): Promise<Blob>;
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

/** A stored photo's picture (or its tile's copy), by the address the host gave for it. */
export function fetchPhoto(address: string, tile: boolean): Promise<Blob> {
  try {
    return ipc().photo(address, tile);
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
