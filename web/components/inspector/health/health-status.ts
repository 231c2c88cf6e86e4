// The health resource's checks and the verdicts drawn from them.

export interface HealthCheck {
  name: string;
  status: string;
  message?: string;
  details?: Record<string, unknown>;
  timestamp?: string;
  projectName?: string;
  projectPath?: string;
}

export type OverallStatus = "healthy" | "degraded" | "unhealthy" | "unknown";

export interface ProjectHealth {
  projectName: string;
  projectPath: string;
  isConnected: boolean;
  checks: HealthCheck[];
  overallStatus: OverallStatus;
}

export function statusOfChecks(checks: ReadonlyArray<Pick<HealthCheck, "status">>): OverallStatus {
  if (checks.length === 0) return "unknown";
  if (checks.every((c) => c.status === "up")) return "healthy";
  if (checks.some((c) => c.status === "down")) return "unhealthy";
  return "degraded";
}

// The checks of a health record; an empty list for anything that is not one.
export function checksOf(health: unknown): HealthCheck[] {
  const checks = (health as { checks?: unknown } | null | undefined)?.checks;
  if (!Array.isArray(checks)) return [];
  return checks.filter((c): c is HealthCheck => Boolean(c) && typeof c === "object");
}

// A detail's value as text: primitives as they read, objects and lists as JSON.
export function detailText(value: unknown): string {
  if (value !== null && typeof value === "object") {
    try {
      return JSON.stringify(value);
    } catch {
      return String(value);
    }
  }
  return String(value);
}
