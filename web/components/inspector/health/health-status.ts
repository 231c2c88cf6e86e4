// The health resource's checks and the verdicts drawn from them.
import { HEALTH_HEAD_CHARACTERS, UnreadableHealth } from "@/lib/api";
import { jsonHeadOf } from "@/lib/text-preview";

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
  // What of its record could not be read.
  problem?: HealthProblem;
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

// Why a health record, or some of its checks, could not be read, with the head of what was read.
export interface HealthProblem {
  reason: string;
  head: string;
  // Whether the head is less than the whole; its whole length when known.
  cut: boolean;
  characters?: number;
  // Only some checks of the record are at fault (the head is of the first of them).
  partly?: boolean;
}

export interface HealthReading {
  checks: HealthCheck[];
  problem?: HealthProblem;
}

const NOTHING_READ: HealthReading = { checks: [] };

const entryKind = (value: unknown) =>
  value === null ? "null" : Array.isArray(value) ? "a list" : typeof value === "string" ? "a text" : `a ${typeof value}`;

// The head of an entry's JSON, at the cost of the head alone.
function entryHead(value: unknown): Omit<HealthProblem, "reason"> {
  const head = jsonHeadOf(value, HEALTH_HEAD_CHARACTERS);
  if (typeof head === "string") return { head, cut: true };
  return { head: head.shown, cut: head.cut, characters: head.wholeCharacters };
}

function unreadEntries(entries: unknown[]): { checks: HealthCheck[]; problem?: HealthProblem } {
  const checks: HealthCheck[] = [];
  let first = -1;
  let unread = 0;
  entries.forEach((entry, index) => {
    if (entry !== null && typeof entry === "object" && !Array.isArray(entry)) checks.push(checkOf(entry as Record<string, unknown>));
    else if (unread++ === 0) first = index;
  });
  if (unread === 0) return { checks };
  const kind = entryKind(entries[first]);
  const reason = unread === 1 ? `Check ${first + 1} of ${entries.length} is ${kind}, not an object`
    : `${unread} of ${entries.length} checks are not objects; the first, check ${first + 1}, is ${kind}`;
  return { checks, problem: { reason, partly: true, ...entryHead(entries[first]) } };
}

// Each record is read once: a refresh that answers the record read before costs nothing.
const readings = new WeakMap<object, HealthReading>();

// The checks of a health record, each value as text, and what of it could not be read: a record
// the backend could not read, or entries of its list that are no checks (the others are shown).
export function readHealth(health: unknown): HealthReading {
  if (health instanceof UnreadableHealth) {
    const cut = health.head.length < health.characters;
    return { checks: [], problem: { reason: health.reason, head: health.head, cut, characters: health.characters } };
  }
  if (health === null || typeof health !== "object") return NOTHING_READ;
  let reading = readings.get(health);
  if (!reading) {
    const entries = (health as { checks?: unknown }).checks;
    reading = Array.isArray(entries) ? unreadEntries(entries) : NOTHING_READ;
    readings.set(health, reading);
  }
  return reading;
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
