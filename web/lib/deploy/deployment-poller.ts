import { TinselgateApiError } from "@/lib/account/cloud-api";
import type { DeploymentStatusData } from "@/lib/cloud/cloud-service";
import { getDeploymentStatus } from "./deployment-api";
import { POLL_AFTER_FAILURE_MS, nextPollDelay } from "./poll-interval";

export type PollOutcome =
  | { kind: "deploying" | "waiting"; record: DeploymentStatusData }
  | { kind: "completed"; record: DeploymentStatusData }
  // No record when the cloud refused the sign-in.
  | { kind: "failed"; record: DeploymentStatusData | null; message: string };

const FAILED_STATUSES = new Set(["failed", "rejected", "expired"]);

export function pollOutcome(record: DeploymentStatusData): PollOutcome {
  if (record.status === "completed") return { kind: "completed", record };
  if (FAILED_STATUSES.has(record.status)) {
    return { kind: "failed", record, message: record.errorMessage || `Deployment ${record.status}` };
  }
  return { kind: record.status === "deploying" ? "deploying" : "waiting", record };
}

// Follows one deployment at a time: starting it again for another id ends the earlier poll.
export class DeploymentPoller {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private generation = 0;

  constructor(private readonly onOutcome: (outcome: PollOutcome) => void) {}

  start(deploymentId: string): void {
    this.stop();
    const generation = this.generation;
    const poll = async () => {
      this.timer = null;
      let record: DeploymentStatusData | null = null;
      let signedOut: string | null = null;
      try {
        record = await getDeploymentStatus(deploymentId);
      } catch (error) {
        console.error("[Deployment] Status request failed:", error instanceof Error ? error.message : String(error));
        // The sign-in is gone (reset by the request): asking again cannot succeed.
        if (error instanceof TinselgateApiError && error.isUnauthorized) signedOut = error.message;
      }
      if (generation !== this.generation) return;
      if (signedOut !== null) {
        this.onOutcome({ kind: "failed", record: null, message: signedOut });
        return;
      }
      if (!record) {
        this.timer = setTimeout(poll, POLL_AFTER_FAILURE_MS);
        return;
      }
      const outcome = pollOutcome(record);
      this.onOutcome(outcome);
      if (outcome.kind === "deploying" || outcome.kind === "waiting") {
        this.timer = setTimeout(poll, nextPollDelay(record.retryAfterMs));
      }
    };
    void poll();
  }

  stop(): void {
    this.generation += 1;
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }
}
