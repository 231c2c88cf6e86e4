import {
  CLOUD_API_PATHS, CLOUD_UNAUTHORIZED_STATUS, cloudData, cloudHeaders, withBase, type CloudProjectRecord,
} from "@/lib/cloud/cloud-service";
import { STUDIO_KEYS, useStudioStore, type CloudOrganization } from "@/lib/stores";
import { removeSetting } from "@/lib/stores/storage";
import { deleteSecret } from "@/lib/bridge/secrets";

// Cloud requests of the API object and the sign-out that follows a 401 reply.

export const NOT_AUTHENTICATED_TEXT = "Not authenticated with Tinselgate";
export const UNAUTHORIZED_REDIRECT_TEXT = "Unauthorized - Redirecting to login...";

export class TinselgateApiError extends Error {
  readonly statusCode?: number;
  readonly isUnauthorized: boolean;

  constructor(message: string, statusCode?: number) {
    super(message);
    this.name = "TinselgateApiError";
    this.statusCode = statusCode;
    this.isUnauthorized = statusCode === CLOUD_UNAUTHORIZED_STATUS;
  }
}

// The cloud API base of the store, one trailing "/" removed, followed by `path`.
export const cloudUrl = (path: string) => withBase(useStudioStore.getState().tinselGateApiUrl, path);

// Signs the user out after the cloud refused the token.
export function resetCloudAuth(): void {
  console.log("[Auth] Token validation failed, redirecting to login...");
  void deleteSecret(STUDIO_KEYS.cloudToken).catch(() => {});
  removeSetting(STUDIO_KEYS.cloudToken);
  removeSetting(STUDIO_KEYS.cloudUser);
  try {
    const store = useStudioStore.getState();
    store.setCurrentOrganizationId(null);
    store.clearTinselgateAuth();
  } catch (error) {
    console.error("[Auth] Failed to clear store auth:", error instanceof Error ? error.message : String(error));
  }
  console.log("[Auth] State cleared. UI should now show login modal.");
}

// A signed GET of the cloud API: the reply's `data` when `success` is true, else undefined.
async function cloudGet<T>(path: string, failureText: string): Promise<T | undefined> {
  const token = useStudioStore.getState().tinselGateToken;
  if (!token) throw new Error(NOT_AUTHENTICATED_TEXT);
  const response = await fetch(cloudUrl(path), { headers: cloudHeaders(token) });
  if (response.status === CLOUD_UNAUTHORIZED_STATUS) {
    resetCloudAuth();
    throw new Error(UNAUTHORIZED_REDIRECT_TEXT);
  }
  if (!response.ok) throw new Error(`${failureText}: ${response.status}`);
  return cloudData<T>(await response.json());
}

export async function listOrganizations(): Promise<CloudOrganization[]> {
  const data = await cloudGet<Array<Record<string, unknown>>>(CLOUD_API_PATHS.organizations, "Failed to list organizations");
  if (!Array.isArray(data)) return [];
  return data.map((entry) => ({ ...entry, id: (entry.id ?? entry._id) as string, name: entry.name as string }));
}

export async function listDeployableProjects(organizationId: string): Promise<CloudProjectRecord[]> {
  const data = await cloudGet<CloudProjectRecord[]>(CLOUD_API_PATHS.organizationProjects(organizationId), "Failed to list deployable projects");
  return Array.isArray(data) ? data : [];
}
