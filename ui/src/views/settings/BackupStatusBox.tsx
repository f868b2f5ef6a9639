import { CircleCheckBig, TriangleAlert } from "lucide-react";
import { statusHeading, type BackupStatus } from "./backupStatus";

/** The outcome of a backup operation: green when it ended well, red otherwise (also while it runs). */
export function BackupStatusBox({ status }: { status: BackupStatus }) {
  return (
    <div
      role="status"
      data-success={status.success}
      className={`rounded-xl border p-4 text-sm ${
        status.success ? "border-green-500/30 bg-green-950/50 text-green-200" : "border-red-500/30 bg-red-950/50 text-red-200"
      }`}
    >
      <p className="flex items-center gap-2 font-bold">
        {status.success ? (
          <CircleCheckBig size={16} className="shrink-0 text-green-400" />
        ) : (
          <TriangleAlert size={16} className="shrink-0 text-red-400" />
        )}
        {statusHeading(status)}
      </p>
      <p className="mt-2 whitespace-pre-line text-xs [overflow-wrap:anywhere] leading-relaxed">{status.msg}</p>
    </div>
  );
}
