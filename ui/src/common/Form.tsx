import type { FormHTMLAttributes } from "react";
import { useEmptiedWhenRemoved } from "./emptiedWhenRemoved";

/** The page's form element: what a `<form>` is, without leaving its content behind once closed. */
export function Form(props: FormHTMLAttributes<HTMLFormElement>) {
  const ref = useEmptiedWhenRemoved<HTMLFormElement>();
  return <form ref={ref} {...props} />;
}
