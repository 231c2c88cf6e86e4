// What the interface sends to the provider's cloud service and relies on in its replies. The
// calling features build each request from these paths.

export const CLOUD_API_DEFAULT_PATH = "/api/v1";

export const CLOUD_API_PATHS = {
  profile: "/auth/profile",
  apiKeySignIn: "/api-keys/auth",
  organizations: "/studio/organizations",
  organizationProjects: (organizationId: string) => `/studio/organizations/${encodeURIComponent(organizationId)}/projects`,
  deploymentPresign: "/studio/deployments/presign",
  deploymentUploadComplete: (deploymentId: string) => `/studio/deployments/${encodeURIComponent(deploymentId)}/upload-complete`,
  deploymentStatus: (deploymentId: string) => `/studio/deployments/${encodeURIComponent(deploymentId)}/status`,
} as const;

export const CONSOLE_PATHS = {
  signIn: "/studio/auth/login",
  apiKeys: "/home/api-keys",
  newProject: "/home/projects/new",
  deployment: (deploymentId: string) => `/deployments/${encodeURIComponent(deploymentId)}`,
} as const;

// The status that means the cloud token is no longer valid: the user is signed out.
export const CLOUD_UNAUTHORIZED_STATUS = 401;

// Every reply: only `data` of a reply whose `success` is true is used.
export interface CloudReply<T> {
  success: boolean;
  data?: T;
  [field: string]: unknown;
}

export interface CloudOrganizationRecord {
  id?: string;
  _id?: string;
  name: string;
}

export interface CloudProfile {
  id: string;
  email: string;
  firstName?: string;
  lastName?: string;
  organizations?: CloudOrganizationRecord[];
}

export interface ApiKeySignInData {
  accessToken: string;
  refreshToken?: string;
  user: CloudProfile;
  organization?: CloudOrganizationRecord;
}

export interface CloudProjectRecord {
  id: string;
  name: string;
}

export interface DeploymentPresignData {
  studioDeploymentId: string;
  presignedUrl: string;
}

export interface DeploymentStatusData {
  status: string;
  errorMessage?: string;
  serviceUrl?: string;
  retryAfterMs?: number;
}

// A base address (cloud API, console or gateway) with one trailing "/" removed, followed by `path`.
export function withBase(base: string, path: string): string {
  return `${base.replace(/\/$/, "")}${path}`;
}

// The headers of every cloud request but the API-key sign-in.
export function cloudHeaders(token: string): Record<string, string> {
  return { Authorization: `Bearer ${token}`, "Content-Type": "application/json" };
}

// The `data` of a successful reply, or undefined.
export function cloudData<T>(reply: unknown): T | undefined {
  if (!reply || typeof reply !== "object") return undefined;
  const { success, data } = reply as CloudReply<T>;
  return success === true ? data : undefined;
}
