// The health resource's checks and the verdicts drawn from them.

// A check as the page draws it: every value the server sent is text by now.
export interface HealthCheck {
  name: string;
  status: string;
  message?: string;
  // Named values; a `details` that is no object is one row without a name.
  details?: Array<[string, string]>;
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

const optionalText = (value: unknown) => (value === undefined || value === null || value === "" ? undefined : detailText(value));

function detailRows(details: unknown): Array<[string, string]> | undefined {
  if (details === undefined || details === null) return undefined;
  if (typeof details === "object") return Object.entries(details).map(([name, value]) => [name, detailText(value)]);
  return [["", detailText(details)]];
}

// One check of a server's record, whatever kinds its values have.
function checkOf(raw: Record<string, unknown>): HealthCheck {
  return {
    name: optionalText(raw.name) ?? "",
    status: optionalText(raw.status) ?? "",
    message: optionalText(raw.message),
    details: detailRows(raw.details),
    timestamp: optionalText(raw.timestamp),
  };
}

// The checks of a health record, each value as text; an empty list for anything that is not one.
export function checksOf(health: unknown): HealthCheck[] {
  const checks = health !== null && typeof health === "object" ? (health as { checks?: unknown }).checks : undefined;
  if (!Array.isArray(checks)) return [];
  return checks.filter((c): c is Record<string, unknown> => Boolean(c) && typeof c === "object" && !Array.isArray(c)).map(checkOf);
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
