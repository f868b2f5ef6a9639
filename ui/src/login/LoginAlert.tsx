import type { ReactNode } from "react";
import { TriangleAlert } from "lucide-react";

/** The login card's red box for what went wrong. */
export default function LoginAlert({ children }: { children: ReactNode }) {
  return (
    <div role="alert" className="flex items-center gap-2 rounded-xl border border-red-500/30 bg-red-950/60 px-3 py-2.5 text-xs font-semibold text-red-300">
      <TriangleAlert size={16} className="shrink-0 text-red-400" />
      {children}
    </div>
  );
}
