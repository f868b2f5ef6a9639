import { useCallback, useEffect, useRef, useState } from "react";
import { useToast } from "../toast/ToastProvider";
import { errorText } from "./errors";

export interface FormSubmit {
  /** A submission is under way: the form's button shows it and is disabled. */
  busy: boolean;
  /**
   * Sends the form's commands, unless a submission of this form is already under way. A failure of
   * `send` shows its text (or the form's fallback text) as an error toast; otherwise `onSent` gets
   * the reply. The submission lasts until `onSent` has finished.
   */
  submit<T>(send: () => Promise<T>, onSent: (reply: T) => void | Promise<void>): Promise<void>;
}

/**
 * One submission of a form at a time. The guard is a ref set before anything awaits: a second
 * submit in the same frame (a double click, Enter pressed twice) runs before the button has been
 * drawn disabled, and must find the first one already under way. It is let go only once the screen
 * shows how the submission ended: a click that lands before a saved form has been drawn closed
 * would save it again.
 */
export function useFormSubmit(failureText: string): FormSubmit {
  const toast = useToast();
  const underWay = useRef(false);
  const [busy, setBusy] = useState(false);
  const [ended, setEnded] = useState(0);

  useEffect(() => {
    underWay.current = false;
  }, [ended]);

  const submit = useCallback(
    async <T>(send: () => Promise<T>, onSent: (reply: T) => void | Promise<void>) => {
      if (underWay.current) return;
      underWay.current = true;
      setBusy(true);
      try {
        let reply: T;
        try {
          reply = await send();
        } catch (error) {
          toast.error(errorText(error, failureText));
          return;
        }
        await onSent(reply);
      } finally {
        setBusy(false);
        setEnded((count) => count + 1);
      }
    },
    [toast, failureText],
  );

  return { busy, submit };
}
