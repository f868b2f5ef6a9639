// Events that the host delivers to the page (the window's focus, for one).
import { invoke, transformCallback, unregisterCallback } from "./core";

export interface HostEvent<T> {
  event: string;
  payload: T;
}
export type UnlistenFn = () => void;

export async function listen<T>(event: string, handler: (e: HostEvent<T>) => void): Promise<UnlistenFn> {
  const handlerId = transformCallback((payload) => handler({ event, payload: payload as T }));
  const eventId = await invoke<number>("shell:event|listen", { event, handler: handlerId });
  return () => {
    unregisterCallback(handlerId);
    void invoke("shell:event|unlisten", { event, eventId });
  };
}
