import { AlertTriangle, CheckCircle2, HelpCircle, XCircle } from "lucide-react";
import { classNames } from "@/components/ui";

// The icon of an overall or project status: anything unknown is a question mark.
export function OverallStatusIcon({ status, className }: { status: string; className?: string }) {
  if (status === "up" || status === "healthy") return <CheckCircle2 aria-label={status} className={classNames("text-green-500", className)} />;
  if (status === "degraded") return <AlertTriangle aria-label={status} className={classNames("text-yellow-500", className)} />;
  if (status === "down" || status === "unhealthy") return <XCircle aria-label={status} className={classNames("text-red-500", className)} />;
  return <HelpCircle aria-label={status} className={classNames("text-muted", className)} />;
}

// The colour of one check: any status other than "up" and "degraded" is drawn red.
export function checkColour(status: string): string {
  if (status === "up") return "text-green-500";
  if (status === "degraded") return "text-yellow-500";
  return "text-red-500";
}

export function CheckStatusIcon({ status, className }: { status: string; className?: string }) {
  const Icon = status === "up" ? CheckCircle2 : status === "degraded" ? AlertTriangle : XCircle;
  return <Icon aria-label={status} className={classNames(checkColour(status), className)} />;
}
