"use client";
import { useEffect, useState } from "react";
import { Button } from "@/components/ui";
import { fetchDeployableProjects } from "@/lib/account";
import { openInBrowser } from "@/lib/bridge";
import { newProjectPageUrl } from "@/lib/deploy";
import { useStudioStore } from "@/lib/stores";
import { DeploymentManager } from "./deployment-manager";

// The canvas header's link to a cloud project: choose one and deploy, or create one on the console.
export function DeploymentEntry({ localProjectPath }: { localProjectPath: string }) {
  const token = useStudioStore((s) => s.tinselGateToken);
  const organizationId = useStudioStore((s) => s.currentOrganizationId);
  const projects = useStudioStore((s) => s.deployableProjects) as Array<{ id: string; name: string }>;
  const [chosen, setChosen] = useState("");
  const [deploying, setDeploying] = useState(false);

  useEffect(() => {
    if (token && organizationId) void fetchDeployableProjects(organizationId);
  }, [token, organizationId]);

  if (projects.length === 0) {
    return <Button onClick={() => void openInBrowser(newProjectPageUrl())}>Create Cloud Project</Button>;
  }
  return (
    <div className="flex items-center gap-2">
      <select aria-label="Cloud project" value={chosen} onChange={(e) => setChosen(e.target.value)}
        className="rounded border border-zinc-500/30 bg-transparent px-2 py-1 text-sm">
        <option value="">Link to Cloud Project...</option>
        {projects.map((p) => <option key={p.id} value={p.id}>{p.name}</option>)}
      </select>
      <Button variant="primary" disabled={!chosen} onClick={() => setDeploying(true)}>Deploy</Button>
      {deploying && (
        <DeploymentManager projectId={chosen} organizationId={organizationId} localProjectPath={localProjectPath} onClose={() => setDeploying(false)} />
      )}
    </div>
  );
}
