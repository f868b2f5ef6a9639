// The page's PIN fields: what every one of them shares (digits only, at most six, the numeric
// keyboard, hidden unless shown), so that no form can let a letter or a seventh digit through.
// How a field looks (classes, placeholder, where it sits) stays with its form.
import { forwardRef } from "react";
import type { ChangeEvent, InputHTMLAttributes } from "react";
import { TextInput, type FieldLook } from "./Field";
import { filterPinInput, PIN_MAX_LENGTH } from "./pin";

export interface PinInputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, "type" | "inputMode" | "maxLength" | "value" | "onChange"> {
  value: string;
  /** Receives what the field keeps of each change: its digits, at most six. */
  onPinChange: (pin: string) => void;
  /** Plain digits instead of dots, for the forms' show-PIN toggle. */
  shown?: boolean;
}

/** The attributes a PIN field owns, whichever input draws it. */
function pinAttributes(value: string, onPinChange: (pin: string) => void, shown: boolean) {
  return {
    type: shown ? "text" : "password",
    inputMode: "numeric",
    maxLength: PIN_MAX_LENGTH,
    value,
    onChange: (event: ChangeEvent<HTMLInputElement>) => onPinChange(filterPinInput(event.target.value)),
  } as const;
}

/** A PIN field in the caller's own look; the ref reaches the input, for a form that keeps the focus on it. */
export const PinInput = forwardRef<HTMLInputElement, PinInputProps>(function PinInput({ value, onPinChange, shown = false, ...props }, ref) {
  return <input {...props} ref={ref} {...pinAttributes(value, onPinChange, shown)} />;
});

/** A PIN field in the look of the page's other form fields. */
export function PinField({ value, onPinChange, shown = false, ...props }: PinInputProps & Omit<FieldLook, "spinButtons">) {
  return <TextInput {...props} {...pinAttributes(value, onPinChange, shown)} />;
}
