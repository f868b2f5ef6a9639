import { useEffect, useLayoutEffect, useRef } from "react";

/**
 * Calls `onReturn` when the page becomes visible again or the shell reports that the program got
 * the focus back from another application (the shell says nothing when it comes back from the
 * program's own lists, menus and dialogs).
 */
export function useForegroundReturn(onReturn: () => void): void {
  // Listeners are registered once; they call whichever handler the latest render gave.
  const handler = useRef(onReturn);
  useLayoutEffect(() => {
    handler.current = onReturn;
  }, [onReturn]);

  useEffect(() => {
    const returned = () => handler.current();
    const onVisibility = () => {
      if (document.visibilityState === "visible") returned();
    };
    document.addEventListener("visibilitychange", onVisibility);

    let disposed = false;
    let unlisten: (() => void) | null = null;
    import("../bridge/window")
      .then(({ getCurrentWindow }) =>
        getCurrentWindow().onFocusChanged(({ payload: focused }) => {
          if (focused) returned();
        }),
      )
      .then((off) => {
        if (disposed) off();
        else unlisten = off;
      })
      .catch((error) => console.warn("Não foi possível acompanhar o foco da janela:", error));

    return () => {
      disposed = true;
      document.removeEventListener("visibilitychange", onVisibility);
      try {
        unlisten?.();
      } catch (error) {
        console.warn("Não foi possível acompanhar o foco da janela:", error);
      }
    };
  }, []);
}
