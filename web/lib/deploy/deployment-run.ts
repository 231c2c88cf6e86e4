import { openInBrowser, prepareDeploymentPackage, scrapeEnvVars } from "@/lib/bridge";
import { ANALYTICS_EVENTS, trackEvent } from "@/lib/analytics";
import { readArchive, removeArchive } from "./archive";
import { deploymentPageUrl } from "./console-pages";
import { getPresignedUrl, markUploadComplete, presignBody } from "./deployment-api";
import { deploymentErrorText } from "./error-text";

export type DeploymentStage = "preparing" | "uploading" | "confirming" | "deploying" | "completed" | "failed";

export interface DeploymentTarget {
  projectId: string;
  organizationId: string | null;
  localProjectPath: string;
}

export interface RunProgress {
  stage?: DeploymentStage;
  progress?: number;
  error?: string | null;
  deploymentId?: string;
}

// A step whose failure names it.
async function step<T>(failurePrefix: string, work: () => Promise<T>): Promise<T> {
  try {
    return await work();
  } catch (error) {
    throw new Error(`${failurePrefix}${deploymentErrorText(error)}`);
  }
}

class UploadRefused extends Error {}

async function upload(url: string, bytes: Uint8Array): Promise<void> {
  const response = await fetch(url, {
    method: "PUT",
    mode: "cors",
    headers: { "Content-Type": "application/zip", "Content-Length": String(bytes.byteLength) },
    body: bytes as BodyInit,
  });
  console.log("[Deployment] Upload response:", response.status, response.statusText, response.ok);
  if (!response.ok) {
    const text = await response.text().catch(() => "");
    throw new UploadRefused(`S3 upload failed (${response.status}): ${text || response.statusText}`);
  }
}

async function uploadArchive(archivePath: string, url: string): Promise<void> {
  try {
    const bytes = await readArchive(archivePath);
    console.log("[Deployment] ZIP file read:", bytes.byteLength, "bytes");
    await upload(url, bytes);
  } catch (error) {
    if (error instanceof UploadRefused) throw error;
    throw new Error(`Failed to upload package: ${deploymentErrorText(error)}`);
  }
}

// Packs, uploads and confirms one deployment; answers its id, or null when a step failed (the
// failure is reported through `report`). The archive never outlives the run.
export async function runDeployment(target: DeploymentTarget, report: (change: RunProgress) => void): Promise<string | null> {
  const analytics = { project_id: target.projectId, org_id: target.organizationId };
  report({ error: null, stage: "preparing", progress: 0 });
  trackEvent(ANALYTICS_EVENTS.DEPLOYMENT_STARTED, analytics);
  let archivePath: string | null = null;
  try {
    archivePath = await step("Failed to prepare deployment package: ", () => prepareDeploymentPackage(target.localProjectPath));
    report({ progress: 20 });
    const variables = await step("Failed to scrape environment variables: ", () => scrapeEnvVars(target.localProjectPath));
    report({ progress: 40 });
    const presigned = await step("Failed to get presigned URL: ", async () => {
      const data = await getPresignedUrl(presignBody(target.projectId, target.organizationId, variables));
      if (!data) throw new Error("Presigned URL response was empty");
      return data;
    });
    const deploymentId = presigned.studioDeploymentId;
    report({ deploymentId, progress: 60, stage: "uploading" });
    await uploadArchive(archivePath, presigned.presignedUrl);
    report({ progress: 80 });
    await step("Failed to mark upload as complete: ", () => markUploadComplete(deploymentId));
    report({ stage: "confirming", progress: 90 });
    void openInBrowser(deploymentPageUrl(deploymentId)).catch((error) => console.error("Failed to open browser:", error));
    trackEvent(ANALYTICS_EVENTS.DEPLOYMENT_UPLOAD_SUCCESSFUL, { ...analytics, deployment_id: deploymentId });
    return deploymentId;
  } catch (error) {
    const message = deploymentErrorText(error);
    console.error("[Deployment] Error:", message);
    report({ error: message, stage: "failed" });
    trackEvent(ANALYTICS_EVENTS.DEPLOYMENT_FAILED, { ...analytics, error: message });
    return null;
  } finally {
    if (archivePath) await removeArchive(archivePath);
  }
}
