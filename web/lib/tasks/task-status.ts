// How task statuses read and look.

const TERMINAL_STATUSES = new Set(["completed", "failed", "cancelled"]);

const STATUS_LABELS: Record<string, string> = {
  working: "Working",
  input_required: "Input Required",
  completed: "Completed",
  failed: "Failed",
  cancelled: "Cancelled",
};

const STATUS_TEXT_COLOURS: Record<string, string> = {
  working: "text-amber-600 dark:text-amber-400",
  input_required: "text-blue-600 dark:text-blue-400",
  completed: "text-emerald-600 dark:text-emerald-400",
  failed: "text-red-600 dark:text-red-400",
};
const NEUTRAL_TEXT = "text-foreground/70";

const STATUS_BADGE_COLOURS: Record<string, string> = {
  working: "bg-amber-500/10 border-amber-500/30",
  input_required: "bg-blue-500/10 border-blue-500/30",
  completed: "bg-emerald-500/10 border-emerald-500/30",
  failed: "bg-red-500/10 border-red-500/30",
};
const NEUTRAL_BADGE = "bg-foreground/5 border-foreground/15";

const own = (table: Record<string, string>, status: string) => (Object.hasOwn(table, status) ? table[status] : undefined);

export const isTerminalStatus = (status: string) => TERMINAL_STATUSES.has(status);

// Known statuses get their label; any other is shown as it came.
export const getTaskStatusLabel = (status: string) => own(STATUS_LABELS, status) ?? status;

// The text colour classes of a status.
export const getTaskStatusColor = (status: string) => own(STATUS_TEXT_COLOURS, status) ?? NEUTRAL_TEXT;

// Text colour with a matching tinted background and border, for badges.
export const getTaskStatusBadgeClasses = (status: string) =>
  `${getTaskStatusColor(status)} ${own(STATUS_BADGE_COLOURS, status) ?? NEUTRAL_BADGE} border`;
