// The wizards' live log: the backend's "cli-output" lines and their own status lines.
import type { CliOutputPayload } from "@/lib/bridge";

export interface LogLine {
  text: string;
  type: string;
  timestamp: number;
}

export function logLineFromCliOutput(payload: CliOutputPayload): LogLine {
  return { text: payload.line, type: payload.stream_type, timestamp: payload.timestamp };
}

export function ownLogLine(text: string, type: "info" | "error", now: () => number = Date.now): LogLine {
  return { text, type, timestamp: now() };
}
