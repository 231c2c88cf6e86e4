import { CLOUD_UNAUTHORIZED_STATUS } from "@/lib/cloud/cloud-service";
import { identifyUser } from "@/lib/analytics";
import { getStudioUsageStatus } from "@/lib/gateway/usage";
import { useStudioStore } from "@/lib/stores";
import { writeCloudUser } from "@/lib/stores/studio-store";
import { listDeployableProjects, listOrganizations, resetCloudAuth } from "./cloud-api";
import { organizationId, profileUser, requestProfile } from "./profile";

// The studio store's actions that reach the cloud API or the model gateway.

const TAG = "[Tinselgate]";
const reason = (error: unknown) => (error instanceof Error ? error.message : String(error));
const store = () => useStudioStore.getState();

export async function fetchTinselgateProfile(): Promise<void> {
  const { tinselGateToken: token, tinselGateApiUrl } = store();
  if (!token) {
    console.log(`${TAG} No token available for profile fetch`);
    return;
  }
  useStudioStore.setState({ tinselGateLoading: true });
  try {
    const response = await requestProfile(tinselGateApiUrl, token);
    if (response.status === CLOUD_UNAUTHORIZED_STATUS) {
      console.log(`${TAG} Token expired or invalid, clearing auth`);
      resetCloudAuth();
      return;
    }
    if (!response.ok) {
      console.error(`${TAG} Failed to fetch profile:`, response.status);
      return;
    }
    const reply = (await response.json()) as { success?: unknown; data?: Record<string, unknown> };
    if (reply?.success !== true || !reply.data) {
      console.error(`${TAG} Invalid profile response:`, typeof reply);
      return;
    }
    const user = profileUser(reply.data);
    // A token replaced or removed meanwhile wins over this answer.
    if (store().tinselGateToken !== token) return;
    writeCloudUser(user);
    useStudioStore.setState({ tinselGateUser: user });
    identifyUser(user.id, user.email, {
      first_name: user.firstName, last_name: user.lastName, organizations_count: user.organizations.length,
    });
    const first = organizationId(user.organizations[0]);
    if (!store().currentOrganizationId && first) store().setCurrentOrganizationId(first);
  } catch (error) {
    console.error(`${TAG} Error fetching profile:`, reason(error));
  } finally {
    useStudioStore.setState({ tinselGateLoading: false });
  }
}

export async function fetchOrganizations(): Promise<void> {
  try {
    const organizations = await listOrganizations();
    store().setOrganizations(organizations);
    const selected = store().currentOrganizationId;
    if (organizations.length > 0 && (!selected || !organizations.some((o) => o.id === selected))) {
      store().setCurrentOrganizationId(organizations[0].id);
    }
  } catch (error) {
    console.error(`${TAG} Failed to fetch organizations:`, reason(error));
  }
}

export async function fetchDeployableProjects(id: string): Promise<void> {
  try {
    store().setDeployableProjects(await listDeployableProjects(id) as unknown as Array<Record<string, unknown>>);
  } catch (error) {
    console.error(`${TAG} Failed to fetch deployable projects:`, reason(error));
  }
}

export async function fetchStudioUsageStatus(): Promise<void> {
  try {
    const status = await getStudioUsageStatus();
    if (status) useStudioStore.setState({ studioUsageStatus: status });
  } catch (error) {
    console.error("Failed to fetch studio usage status:", reason(error));
  }
}

// Closes the open access error; a refused model first refreshes the catalogue.
export async function clearStudioAccessError(): Promise<void> {
  const kept = store().studioAccessError;
  store().setStudioAccessError(null);
  if (kept?.errorCode !== "MODEL_NOT_ALLOWED") return;
  try {
    await store().fetchModels();
  } finally {
    kept.onClose?.();
    kept.onRetry?.();
  }
}
