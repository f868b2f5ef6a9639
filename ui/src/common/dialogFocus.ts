// The keyboard inside an open modal, as desktop dialogs behave: the focus starts in the first
// field, Tab goes round the dialog's own controls only, Escape does what the close cross does, and
// the control that opened the dialog gets the focus back when it closes.
import { useEffect, type RefObject } from "react";

const FOCUSABLE = "a[href], button, input, select, textarea, [tabindex]";
const FIELD = "input, select, textarea";

function reachable(element: HTMLElement): boolean {
  if (element.matches(":disabled") || element.tabIndex < 0) return false;
  if (element instanceof HTMLInputElement && (element.type === "hidden" || element.type === "file")) return false;
  return !element.closest("[hidden], [inert]");
}

/** The controls that Tab visits inside `panel`, in document order. */
export function focusableIn(panel: HTMLElement): HTMLElement[] {
  return [...panel.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(reachable);
}

/** Where the focus starts: the first field, else the first control that is not the close cross. */
export function initialFocus(panel: HTMLElement): HTMLElement | null {
  const controls = focusableIn(panel);
  return (
    controls.find((element) => element.matches(FIELD)) ??
    controls.find((element) => element.getAttribute("aria-label") !== "Fechar") ??
    controls[0] ??
    null
  );
}

/**
 * Where Tab (or Shift+Tab, `backwards`) sends the focus from `current`: round from the last
 * control to the first and back, and into the dialog from anywhere outside it; null where the
 * browser's own step stays inside.
 */
export function tabTarget(controls: HTMLElement[], current: Element | null, backwards: boolean): HTMLElement | null {
  if (controls.length === 0) return null;
  const first = controls[0];
  const last = controls[controls.length - 1];
  const at = current instanceof HTMLElement ? controls.indexOf(current) : -1;
  if (at < 0) return backwards ? last : first;
  if (backwards && at === 0) return last;
  if (!backwards && at === controls.length - 1) return first;
  return null;
}

/** The close cross of a dialog panel, whose click is what Escape does. */
export function closeControl(panel: HTMLElement): HTMLElement | null {
  return panel.querySelector<HTMLElement>('button[aria-label="Fechar"]');
}

/** Whether `panel` is the topmost open dialog (a dialog may open over another). */
function isTopmost(panel: HTMLElement): boolean {
  const dialogs = document.querySelectorAll('[role="dialog"][aria-modal="true"]');
  return dialogs[dialogs.length - 1] === panel;
}

/** Applies the dialog convention to the modal layer in `layerRef` (its dialog panel) while it is mounted. */
export function useDialogFocus(layerRef: RefObject<HTMLElement>): void {
  useEffect(() => {
    const layer = layerRef.current;
    const panel = layer?.querySelector<HTMLElement>('[role="dialog"]') ?? null;
    if (!panel) return;
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    if (!panel.contains(document.activeElement)) initialFocus(panel)?.focus();

    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || !isTopmost(panel)) return;
      if (event.key === "Tab") {
        const target = tabTarget(focusableIn(panel), document.activeElement, event.shiftKey);
        if (target) {
          event.preventDefault();
          target.focus();
        }
      } else if (event.key === "Escape") {
        const close = closeControl(panel);
        if (close) {
          event.preventDefault();
          close.click();
        }
      }
    };
    document.addEventListener("keydown", onKeyDown);
    return () => {
      document.removeEventListener("keydown", onKeyDown);
      // Back to the opener, unless the closing moved the focus on by itself (or the opener went).
      if (opener?.isConnected && (document.activeElement === document.body || panel.contains(document.activeElement))) {
        opener.focus();
      }
    };
  }, [layerRef]);
}
