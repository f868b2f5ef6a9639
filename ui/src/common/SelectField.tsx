import type { SelectHTMLAttributes } from "react";

// Left to the desktop theme, the web view draws a select light, with white text on white. Without
// its native look it takes the page's dark field style; the web view still draws its arrow.
export default function SelectField({ className = "", children, ...props }: SelectHTMLAttributes<HTMLSelectElement>) {
  return (
    <select {...props} className={`${className} appearance-none pr-9 [color-scheme:dark]`}>
      {children}
    </select>
  );
}
