import { useLayoutEffect, useRef } from "react";

/**
 * WebKitGTK keeps every form that has been in the page until the page itself goes (its form
 * notifications hold a reference), and with the form everything inside it: each opening of a modal
 * form left its whole content behind, up to a megabyte with the agenda's list of clients. Emptied
 * once React has removed it for good, the form is kept alone, a few hundred bytes.
 */
export function useEmptiedWhenRemoved<T extends Element>() {
  const ref = useRef<T>(null);
  useLayoutEffect(() => {
    const element = ref.current;
    return () => {
      // After the commit: an element still in the document (StrictMode's second run of the
      // effects, a move) keeps its content.
      queueMicrotask(() => {
        if (element && !element.isConnected) element.replaceChildren();
      });
    };
  }, []);
  return ref;
}
