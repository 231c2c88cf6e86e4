import { openInBrowser } from "@/lib/bridge";
import { deploymentPageUrl, type DeploymentStage } from "@/lib/deploy";
import { Button, Dialog } from "@/components/ui";
import { useDeployment } from "./use-deployment";

export interface DeploymentManagerProps {
  projectId: string;
  organizationId: string | null;
  localProjectPath: string;
  onClose: () => void;
}

const STAGE_TEXT: Record<DeploymentStage, [string, string]> = {
  preparing: ["Preparing Bundle", "Drafting project files and environment..."],
  uploading: ["Uploading Project", "Securing and pushing assets to cloud..."],
  confirming: ["Waiting for Confirmation", "Confirm the deployment in your browser."],
  deploying: ["Building & Deploying", "Infrastructure provisioning in progress..."],
  completed: ["Deployment Live", "Your MCP server is active and reachable."],
  failed: ["Deployment Failed", "Process encountered an unrecoverable error."],
};

const openPage = (url: string) => void openInBrowser(url).catch((error) => console.error("Failed to open browser:", error));

// The deployment dialog: it starts the run as soon as it opens; closing it ends the polling.
export function DeploymentManager({ projectId, organizationId, localProjectPath, onClose }: DeploymentManagerProps) {
  const { state, retry } = useDeployment({ projectId, organizationId, localProjectPath });
  const [heading, text] = STAGE_TEXT[state.stage];
  const shownText = state.stage === "failed" && state.error ? state.error : text;
  const serviceUrl = state.stage === "completed" ? state.status?.serviceUrl : undefined;
  const busy = state.stage === "preparing" || state.stage === "uploading" || state.stage === "deploying";

  return (
    <Dialog open onClose={onClose} title="Deploy to Tinselgate" closeOnBackdrop={false}>
      <div className="space-y-3" data-stage={state.stage}>
        <h3 className="text-base font-semibold">{heading}</h3>
        <p className="text-sm text-zinc-500">{shownText}</p>
        {state.stage !== "completed" && state.stage !== "failed" && (
          <div role="progressbar" aria-valuenow={state.progress} aria-valuemin={0} aria-valuemax={100} className="h-2 rounded bg-zinc-200 dark:bg-zinc-800">
            <div className="h-2 rounded bg-teal-500" style={{ width: `${state.progress}%` }} />
          </div>
        )}
        <div className="flex flex-wrap items-center justify-end gap-2">
          {state.stage === "confirming" && state.deploymentId && (
            <Button onClick={() => openPage(deploymentPageUrl(state.deploymentId!))}>Open Confirmation Page</Button>
          )}
          {serviceUrl && (
            <>
              <button type="button" className="mr-auto text-sm underline" onClick={() => openPage(serviceUrl)}>
                {serviceUrl.replace(/^https:\/\//, "")}
              </button>
              <Button onClick={() => void navigator.clipboard?.writeText(serviceUrl).catch(() => {})}>Copy</Button>
              <Button variant="primary" onClick={onClose}>Done</Button>
            </>
          )}
          {state.stage === "failed" && (
            <>
              <Button onClick={onClose}>Close</Button>
              <Button variant="primary" onClick={retry}>Retry</Button>
            </>
          )}
          {busy && <Button onClick={onClose}>Run in background</Button>}
        </div>
      </div>
    </Dialog>
  );
}
