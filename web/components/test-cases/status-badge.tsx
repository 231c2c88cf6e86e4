import { Badge, type BadgeTone } from "@/components/ui";
import type { TestCaseStatus } from "@/lib/test-cases";

const BADGES: Partial<Record<TestCaseStatus, [string, BadgeTone]>> = {
  running: ["RUNNING", "accent"], passed: ["PASS", "success"], failed: ["FAIL", "danger"], error: ["ERR", "warning"],
};

export function StatusBadge({ status }: { status: TestCaseStatus }) {
  const badge = BADGES[status];
  return badge ? <Badge tone={badge[1]}>{badge[0]}</Badge> : null;
}
