// Web addresses the page opens go to the system's browser; the shell says when the system could
// not open one, which the page would otherwise never learn (window.open answers nothing here).
import { listen, type UnlistenFn } from "../bridge/event";

export const OPEN_FAILED_EVENT = "window://open-failed";

/** Calls `handler` with the address each time the system could not open one the page asked for. */
export function onExternalOpenFailed(handler: (address: string) => void): Promise<UnlistenFn> {
  return listen<string>(OPEN_FAILED_EVENT, ({ payload }) => handler(payload));
}
