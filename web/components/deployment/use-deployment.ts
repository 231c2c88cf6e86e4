import { useCallback, useEffect, useRef, useState } from "react";
import type { DeploymentStatusData } from "@/lib/cloud/cloud-service";
import { DeploymentPoller, runDeployment, type DeploymentStage, type DeploymentTarget, type PollOutcome } from "@/lib/deploy";

export interface DeploymentState {
  stage: DeploymentStage;
  progress: number;
  error: string | null;
  deploymentId: string | null;
  status: DeploymentStatusData | null;
}

const INITIAL: DeploymentState = { stage: "preparing", progress: 0, error: null, deploymentId: null, status: null };

function applyOutcome(state: DeploymentState, outcome: PollOutcome): DeploymentState {
  const next = { ...state, status: outcome.record ?? state.status };
  if (outcome.kind === "deploying") return { ...next, stage: "deploying" };
  if (outcome.kind === "completed") return { ...next, stage: "completed", progress: 100 };
  if (outcome.kind === "failed") return { ...next, stage: "failed", error: outcome.message };
  return next;
}

// One deployment run, started on mount and again by `retry`, then followed by a single poller
// that ends with the component.
export function useDeployment(target: DeploymentTarget) {
  const [state, setState] = useState<DeploymentState>(INITIAL);
  const poller = useRef<DeploymentPoller | null>(null);
  const run = useRef(0);
  const targetRef = useRef(target);
  targetRef.current = target;

  const start = useCallback(async () => {
    const current = ++run.current;
    poller.current?.stop();
    const deploymentId = await runDeployment(targetRef.current, (change) => {
      if (current === run.current) setState((s) => ({ ...s, ...change }));
    });
    if (!deploymentId || current !== run.current) return;
    poller.current = new DeploymentPoller((outcome) => setState((s) => applyOutcome(s, outcome)));
    poller.current.start(deploymentId);
  }, []);

  useEffect(() => {
    void start();
    return () => {
      run.current += 1;
      poller.current?.stop();
    };
  }, [start]);

  return { state, retry: () => void start() };
}
