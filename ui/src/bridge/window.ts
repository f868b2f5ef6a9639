// The window module, loaded on demand by the page root: the window's focus changes.
import { listen, type UnlistenFn } from "./event";

export const FOCUS_EVENT = "window://focus";
export const BLUR_EVENT = "window://blur";

export interface AppWindow {
  onFocusChanged(handler: (e: { payload: boolean }) => void): Promise<UnlistenFn>;
}

export function getCurrentWindow(): AppWindow {
  return {
    async onFocusChanged(handler) {
      const offFocus = await listen(FOCUS_EVENT, () => handler({ payload: true }));
      const offBlur = await listen(BLUR_EVENT, () => handler({ payload: false }));
      return () => {
        offFocus();
        offBlur();
      };
    },
  };
}
