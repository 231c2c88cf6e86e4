import { INITIALIZE_ATTEMPTS } from "@/lib/api/connection-flow";
import type { ProjectTab } from "@/lib/stores/project-tabs";

// "attempt 2 of 5" while a tab's stdio connect is at its second handshake attempt; null before
// the first and when it is not connecting.
export function connectAttemptText(tab: Pick<ProjectTab, "isConnecting" | "connectionAttempt">): string | null {
  const attempt = tab.connectionAttempt ?? 0;
  return tab.isConnecting && attempt > 0 ? `attempt ${attempt} of ${INITIALIZE_ATTEMPTS}` : null;
}

// What a page says while a tab connects: the project it connects to, by its name.
export function establishingText(tab: { project: Pick<ProjectTab["project"], "name"> }): string {
  return `Establishing connection to ${tab.project.name || "QuellWork project"}`;
}
