// One look for the text fields and their labels in the page's forms, so that the views' forms match.
const FIELD_LOOK =
  "w-full rounded-xl border border-border bg-background/60 py-2.5 text-sm text-white placeholder:text-muted/60 focus:border-primary focus:outline-none focus:ring-1 focus:ring-primary";

/** A full-size text field. */
export const FIELD_CLASS = `${FIELD_LOOK} px-4`;

/** A text field with a little less side padding, for the denser forms. */
export const COMPACT_FIELD_CLASS = `${FIELD_LOOK} px-3.5`;

/** The small caption above a field. */
export const LABEL_CLASS = "mb-1.5 block text-xs font-semibold text-muted";

/** The caption above a field in capitals, as the cash, services and settings forms show it. */
export const CAPS_LABEL_CLASS = `${LABEL_CLASS} uppercase tracking-wider`;

/** A form's full-width submit button in the primary colour, dimmed while the form is being sent. */
export const SUBMIT_BUTTON_CLASS =
  "w-full rounded-xl bg-primary py-3 text-sm font-bold text-background transition-colors hover:bg-primary-dark disabled:cursor-not-allowed disabled:opacity-60";
