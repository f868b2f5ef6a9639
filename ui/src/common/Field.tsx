// The page's form fields, their captions and the submit button: one look, so that the forms of every
// view match, with the few variants some forms use.
import { forwardRef } from "react";
import type { ButtonHTMLAttributes, InputHTMLAttributes, LabelHTMLAttributes, ReactNode, SelectHTMLAttributes, TextareaHTMLAttributes } from "react";
import { ChevronDown } from "lucide-react";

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

interface SelectProps extends SelectHTMLAttributes<HTMLSelectElement>, FieldLook {
  /**
   * Left to the desktop theme, the web view draws a select light, with white text on white.
   * "webView": the field's dark look in a dark colour scheme, the web view still drawing its arrow;
   * "drawn": the field's look with the page's own arrow over it.
   */
  arrow?: "webView" | "drawn";
}

// The ref reaches the select itself, for a list whose options are kept outside React.
export const Select = forwardRef<HTMLSelectElement, SelectProps>(function Select(
  { density, spinButtons, className, arrow = "webView", children, ...props },
  ref,
) {
  const arrowRoom = arrow === "webView" ? "appearance-none pr-9 [color-scheme:dark]" : "appearance-none pr-10";
  const select = (
    <select {...props} ref={ref} className={fieldClass({ density, spinButtons, className: className ? `${className} ${arrowRoom}` : arrowRoom })}>
      {children}
    </select>
  );
  if (arrow === "webView") return select;
  return (
    <div className="relative">
      {select}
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

/** A form's full-width submit button in the primary colour, dimmed while the form is being sent. */
export function SubmitButton({ busy, className, children, ...props }: ButtonHTMLAttributes<HTMLButtonElement> & { busy: boolean }) {
  const look =
    "w-full rounded-xl bg-primary py-3 text-sm font-bold text-background transition-colors hover:bg-primary-dark disabled:cursor-not-allowed disabled:opacity-60";
  return (
    <button {...props} type="submit" disabled={busy} className={className ? `${className} ${look}` : look}>
      {children}
    </button>
  );
}
