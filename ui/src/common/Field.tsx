// The page's form fields, their captions and the submit button: one look, so that the forms of every
// view match, with the few variants some forms use.
import { forwardRef } from "react";
import type { ButtonHTMLAttributes, InputHTMLAttributes, LabelHTMLAttributes, ReactNode, SelectHTMLAttributes, TextareaHTMLAttributes } from "react";
import { ChevronDown } from "lucide-react";
import { GoldButton } from "./GoldButton";

export interface FieldLook {
  /** "compact": a little less side padding, for the denser forms. */
  density?: "regular" | "compact";
  /** Without them a number reads as in a text field (the agenda's forms drop them on every field). */
  spinButtons?: boolean;
  className?: string;
}

const FIELD =
  "w-full rounded-xl border border-border bg-background/60 py-2.5 text-sm text-white placeholder:text-muted/60 focus:border-primary focus:outline-none focus:ring-1 focus:ring-primary";
const PADDING = { regular: "px-4", compact: "px-3.5" };
const NO_SPIN_BUTTONS = "[appearance:textfield] [&::-webkit-inner-spin-button]:appearance-none [&::-webkit-outer-spin-button]:appearance-none";

function fieldClass({ density = "regular", spinButtons = true, className = "" }: FieldLook): string {
  return [FIELD, PADDING[density], spinButtons ? "" : NO_SPIN_BUTTONS, className].filter(Boolean).join(" ");
}

export function TextInput({ density, spinButtons, className, ...props }: InputHTMLAttributes<HTMLInputElement> & FieldLook) {
  return <input {...props} className={fieldClass({ density, spinButtons, className })} />;
}

export function TextArea({ density, spinButtons, className, ...props }: TextareaHTMLAttributes<HTMLTextAreaElement> & FieldLook) {
  return <textarea {...props} className={fieldClass({ density, spinButtons, className })} />;
}

// A select has no spin buttons, and their rule's `appearance` would hand it back to the desktop
// theme's grey button look, taller than the fields beside it.
type SelectProps = SelectHTMLAttributes<HTMLSelectElement> & Omit<FieldLook, "spinButtons">;

// The page draws the arrow itself, so the select keeps the fields' look.
// The ref reaches the select itself, for a list whose options are kept outside React.
export const Select = forwardRef<HTMLSelectElement, SelectProps>(function Select({ density, className, children, ...props }, ref) {
  const arrowRoom = "appearance-none pr-10";
  return (
    <div className="relative">
      <select {...props} ref={ref} className={fieldClass({ density, className: className ? `${className} ${arrowRoom}` : arrowRoom })}>
        {children}
      </select>
      <ChevronDown size={16} className="pointer-events-none absolute right-3 top-1/2 -translate-y-1/2 text-muted" />
    </div>
  );
});

/** "caps": in capitals, as the cash, services and settings forms show it; "withIcon": an icon before the text. */
export type CaptionLook = "plain" | "caps" | "withIcon";

const CAPTION_TEXT = "mb-1.5 text-xs font-semibold text-muted";
const CAPTION: Record<CaptionLook, string> = {
  plain: `block ${CAPTION_TEXT}`,
  caps: `block ${CAPTION_TEXT} uppercase tracking-wider`,
  withIcon: `flex items-center gap-1.5 ${CAPTION_TEXT}`,
};

/** The small caption above a field. */
export function Label({ look = "plain", className, ...props }: LabelHTMLAttributes<HTMLLabelElement> & { look?: CaptionLook }) {
  return <label {...props} className={className ? `${CAPTION[look]} ${className}` : CAPTION[look]} />;
}

/** The same caption above a group of controls that no single field stands for (choice buttons, a list). */
export function GroupCaption({ look = "plain", children }: { look?: CaptionLook; children: ReactNode }) {
  return <span className={CAPTION[look]}>{children}</span>;
}

/** A form's full-width submit button in the gold look, dimmed while the form is being sent. */
export function SubmitButton({ busy, className, children, ...props }: ButtonHTMLAttributes<HTMLButtonElement> & { busy: boolean }) {
  return (
    <GoldButton {...props} type="submit" disabled={busy} className={className ? `${className} w-full py-3` : "w-full py-3"}>
      {children}
    </GoldButton>
  );
}
