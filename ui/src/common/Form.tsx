import { useLayoutEffect, useRef, type FormHTMLAttributes } from "react";

/**
 * The page's form element. WebKitGTK keeps every form that has been in the page until the page
 * itself goes (its form notifications hold a reference), and with the form everything inside it,
 * up to a megabyte for the agenda's list of clients. Emptied once React has removed it for good,
 * the form is kept alone, a few hundred bytes.
 */
export function Form(props: FormHTMLAttributes<HTMLFormElement>) {
  const ref = useRef<HTMLFormElement>(null);
  useLayoutEffect(() => {
    const form = ref.current;
    return () => {
      // After the commit: a form still in the document (StrictMode's second run of the effects,
      // a move) keeps its content.
      queueMicrotask(() => {
        if (form && !form.isConnected) form.replaceChildren();
      });
    };
  }, []);
  return <form ref={ref} {...props} />;
}
