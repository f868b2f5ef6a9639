// The page's main action button: gold with dark text, darker under the pointer, dimmed while
// disabled. Where it sits and how wide it is stay with the caller (className).
import type { ButtonHTMLAttributes } from "react";

export interface GoldLook {
  /** The soft gold halo of the views' headline actions. */
  glow?: boolean;
  /** "small": the text of a button that sits beside a field. */
  size?: "regular" | "small";
  /** Dimmed further while disabled, as the report and backup buttons show it. */
  faintWhenDisabled?: boolean;
  className?: string;
}

const GOLD = "rounded-xl bg-primary font-bold text-background transition-colors hover:bg-primary-dark disabled:cursor-not-allowed";
const TEXT = { regular: "text-sm", small: "text-xs" };

function goldClass({ glow = false, size = "regular", faintWhenDisabled = false, className = "" }: GoldLook): string {
  const disabled = faintWhenDisabled ? "disabled:opacity-50" : "disabled:opacity-60";
  return [className, GOLD, TEXT[size], glow ? "shadow-gold-glow" : "", disabled].filter(Boolean).join(" ");
}

/** A button in the gold look; every other attribute goes to the button as given. */
export function GoldButton({ glow, size, faintWhenDisabled, className, ...props }: ButtonHTMLAttributes<HTMLButtonElement> & GoldLook) {
  return <button {...props} className={goldClass({ glow, size, faintWhenDisabled, className })} />;
}
