import { NOT_AUTHENTICATED_TEXT, TinselgateApiError, UNAUTHORIZED_REDIRECT_TEXT, resetCloudAuth } from "@/lib/account/cloud-api";
import {
  CLOUD_API_PATHS, CLOUD_UNAUTHORIZED_STATUS, cloudData, cloudHeaders, withBase,
  type DeploymentPresignData, type DeploymentStatusData,
} from "@/lib/cloud/cloud-service";
import { isAllowedEndpoint } from "@/lib/oauth/endpoints";
import { useStudioStore } from "@/lib/stores";

// The cloud's deployment requests. The presign body carries the project's environment values, so
// the cloud is reached only over https (plain http on this machine).

const CLOUD_OBJECT_ID = /^[0-9a-f]{24}$/i;

export interface PresignRequest {
  projectId: string;
  organizationId?: string;
  environmentVariables?: Record<string, string>;
}

// The presign body: the organization goes along only with a project id that is not a cloud object id.
export function presignBody(projectId: string, organizationId?: string | null, variables?: Record<string, string>): PresignRequest {
  const body: PresignRequest = { projectId };
  if (!CLOUD_OBJECT_ID.test(projectId) && organizationId) body.organizationId = organizationId;
  if (variables) body.environmentVariables = variables;
  return body;
}

function signedToken(): string {
  const token = useStudioStore.getState().tinselGateToken;
  if (!token) throw new Error(NOT_AUTHENTICATED_TEXT);
  return token;
}

function deploymentUrl(path: string): string {
  const url = withBase(useStudioStore.getState().tinselGateApiUrl, path);
  if (!isAllowedEndpoint(url)) throw new Error("The cloud address is not https");
  return url;
}

// The failure text of a refused presign request, from whatever the reply holds.
async function replyErrorText(response: Response): Promise<string> {
  const text = await response.text().catch(() => "");
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return text || `HTTP ${response.status}`;
  }
  if (typeof parsed === "string") return parsed;
  if (parsed && typeof parsed === "object") {
    const { error, message } = parsed as { error?: { message?: unknown }; message?: unknown };
    if (typeof error?.message === "string") return error.message;
    if (typeof message === "string") return message;
  }
  return `HTTP ${response.status}`;
}

async function deploymentRequest(path: string, init: RequestInit, failure: (response: Response) => Promise<string>) {
  const token = signedToken();
  const response = await fetch(deploymentUrl(path), { ...init, headers: cloudHeaders(token) });
  if (response.status === CLOUD_UNAUTHORIZED_STATUS) {
    resetCloudAuth();
    throw new TinselgateApiError(UNAUTHORIZED_REDIRECT_TEXT, response.status);
  }
  if (!response.ok) throw new Error(await failure(response));
  return response;
}

export async function getPresignedUrl(request: PresignRequest): Promise<DeploymentPresignData | null> {
  const response = await deploymentRequest(
    CLOUD_API_PATHS.deploymentPresign, { method: "POST", body: JSON.stringify(request) }, replyErrorText);
  return cloudData<DeploymentPresignData>(await response.json()) ?? null;
}

export async function markUploadComplete(deploymentId: string): Promise<void> {
  await deploymentRequest(CLOUD_API_PATHS.deploymentUploadComplete(deploymentId), { method: "POST" },
    async (r) => `Failed to mark upload complete: ${r.status}`);
}

export async function getDeploymentStatus(deploymentId: string): Promise<DeploymentStatusData | null> {
  const response = await deploymentRequest(CLOUD_API_PATHS.deploymentStatus(deploymentId), { method: "GET" },
    async (r) => `Failed to get deployment status: ${r.status}`);
  return cloudData<DeploymentStatusData>(await response.json()) ?? null;
}
