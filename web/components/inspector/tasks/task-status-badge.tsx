import { Check, HelpCircle, Square, X } from "lucide-react";
import { classNames } from "@/components/ui";
import { getTaskStatusBadgeClasses, getTaskStatusLabel } from "@/lib/tasks";

function StatusMark({ status, full }: { status: string; full: boolean }) {
  if (status === "completed") return <Check aria-hidden className="h-3 w-3" />;
  if (status === "failed") return <X aria-hidden className="h-3 w-3" />;
  if (!full) return null;
  if (status === "working") return <span aria-hidden className="h-1.5 w-1.5 animate-pulse rounded-full bg-current" />;
  if (status === "input_required") return <HelpCircle aria-hidden className="h-3 w-3" />;
  if (status === "cancelled") return <Square aria-hidden className="h-3 w-3" />;
  return null;
}

// A task's status label in its colours; `full` adds the marks of the detail header.
export function TaskStatusBadge({ status, full = false }: { status: string; full?: boolean }) {
  return (
    <span data-testid="task-status" className={classNames("inline-flex items-center gap-1 rounded-full px-2 py-0.5 text-[11px] font-medium", getTaskStatusBadgeClasses(status))}>
      <StatusMark status={status} full={full} />
      {getTaskStatusLabel(status)}
    </span>
  );
}
