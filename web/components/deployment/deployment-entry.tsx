"use client";
import { useEffect, useState } from "react";
import { Button } from "@/components/ui";
import { fetchDeployableProjects } from "@/lib/account";
import { openInBrowser } from "@/lib/bridge";
import { newProjectPageUrl } from "@/lib/deploy";
import { useStudioStore } from "@/lib/stores";
import { DeploymentManager } from "./deployment-manager";

// The canvas header's link to a cloud project while signed in: choose one and deploy, or create one
// on the console. An open deployment dialog stays when the sign-in goes (a refused request resets
// it), so that it can say why the run failed.
export function DeploymentEntry({ localProjectPath }: { localProjectPath: string }) {
  const token = useStudioStore((s) => s.tinselGateToken);
  const organizationId = useStudioStore((s) => s.currentOrganizationId);
  const projects = useStudioStore((s) => s.deployableProjects) as Array<{ id: string; name: string }>;
  const [chosen, setChosen] = useState("");
  const [deploying, setDeploying] = useState(false);

  useEffect(() => {
    if (token && organizationId) void fetchDeployableProjects(organizationId);
  }, [token, organizationId]);

  let choice: React.ReactNode = null;
  if (token && projects.length === 0) {
    choice = <Button onClick={() => void openInBrowser(newProjectPageUrl())}>Create Cloud Project</Button>;
  } else if (token) {
    choice = (
      <>
        <select aria-label="Cloud project" value={chosen} onChange={(e) => setChosen(e.target.value)}
          className="rounded border border-zinc-500/30 bg-transparent px-2 py-1 text-sm">
          <option value="">Link to Cloud Project...</option>
          {projects.map((p) => <option key={p.id} value={p.id}>{p.name}</option>)}
        </select>
        <Button variant="primary" disabled={!chosen} onClick={() => setDeploying(true)}>Deploy</Button>
      </>
    );
  }
  if (!choice && !deploying) return null;
  // The dialog keeps its place whatever the choice shows: moved, it would start a new run.
  return (
    <div className="flex items-center gap-2">
      {choice}
      {deploying && (
        <DeploymentManager projectId={chosen} organizationId={organizationId} localProjectPath={localProjectPath} onClose={() => setDeploying(false)} />
      )}
    </div>
  );
}
