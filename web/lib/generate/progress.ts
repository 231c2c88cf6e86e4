// The generate wizard's progress figure and the status line under its bar, read from the log.
import type { LogLine } from "./log";

export type GenerationStatus = "idle" | "creating" | "success" | "error";

const MILESTONES: Array<[string, number]> = [
  ["Generating module for", 50],
  ["Registered all modules", 70],
  ["Generating TypeScript types", 80],
  ["Verifying type safety", 90],
  ["Project generated successfully", 100],
];

export function generationProgress(status: GenerationStatus, log: readonly LogLine[]): number {
  if (status === "error" || status === "idle") return 0;
  const last = log.at(-1)?.text ?? "";
  const milestone = MILESTONES.find(([marker]) => last.includes(marker));
  if (milestone) return milestone[1];
  return status === "creating" ? 15 : 0;
}

export function generationStatusMessage(status: GenerationStatus, log: readonly LogLine[]): string {
  if (log.length === 0) return status === "idle" ? "Ready to start" : "Initializing...";
  const lastInfo = log.findLast((line) => line.type === "info");
  if (!lastInfo) return "Processing...";
  const text = lastInfo.text;
  if (text.includes("✓") || !text.includes("Generating module for")) return text;
  return `Generating module: ${/'([^']*)'/.exec(text)?.[1] ?? "..."}`;
}
