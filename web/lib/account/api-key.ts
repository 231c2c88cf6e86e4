import { CLOUD_API_PATHS, CLOUD_UNAUTHORIZED_STATUS, withBase, type ApiKeySignInData } from "@/lib/cloud/cloud-service";
import { setSecret } from "@/lib/bridge/secrets";
import { buildDefaults } from "@/lib/config/services";
import { STUDIO_KEYS, useStudioStore, type CloudUser } from "@/lib/stores";
import { TinselgateApiError } from "./cloud-api";
import { organizationId } from "./profile";

// Signing in with a cloud API key: the key prefix and 64 hexadecimal digits.

export const CLOUD_API_KEY_PREFIX = process.env.NEXT_PUBLIC_CLOUD_API_KEY_PREFIX ?? "tg_";
const HEX_DIGITS = 64;

export const INVALID_API_KEY_TEXT = "Invalid, revoked, or expired API key";
export const API_KEY_FORMAT_TEXT = `The API key must be "${CLOUD_API_KEY_PREFIX}" followed by ${HEX_DIGITS} hexadecimal characters`;
export const BLANK_API_KEY_TEXT = "Please enter an API key";
export const API_KEY_CONNECTION_TEXT = "Failed to authenticate. Please check your connection and try again.";

export function isValidApiKeyFormat(key: string): boolean {
  if (!key.startsWith(CLOUD_API_KEY_PREFIX)) return false;
  return new RegExp(`^[0-9a-fA-F]{${HEX_DIGITS}}$`).test(key.slice(CLOUD_API_KEY_PREFIX.length));
}

const textOf = (value: unknown) => (typeof value === "string" && value ? value : undefined);

// The key goes to the provider's default cloud API, never to the stored address (which a sign-in
// link may have moved); only a build without a default uses the stored one.
const apiKeySignInUrl = () =>
  withBase(buildDefaults.cloudApiUrl || useStudioStore.getState().tinselGateApiUrl, CLOUD_API_PATHS.apiKeySignIn);

export async function authenticateWithApiKey(key: string): Promise<ApiKeySignInData> {
  const response = await fetch(apiKeySignInUrl(), {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ apiKey: key }),
  });
  if (response.status === CLOUD_UNAUTHORIZED_STATUS) throw new TinselgateApiError(INVALID_API_KEY_TEXT, response.status);
  let reply: Record<string, unknown> = {};
  try {
    reply = (await response.json()) ?? {};
  } catch {
    reply = {};
  }
  if (!response.ok) {
    const message = textOf(reply.message) ?? textOf(reply.error) ?? `Authentication failed: ${response.statusText}`;
    throw new TinselgateApiError(message, response.status);
  }
  if (reply.success !== true || !reply.data) {
    throw new TinselgateApiError(textOf(reply.error) ?? textOf(reply.message) ?? "Invalid response from server", response.status);
  }
  return reply.data as ApiKeySignInData;
}

// The user of a sign-in reply, or null when the reply lacks a token or a user with an id.
function apiKeyUser(data: ApiKeySignInData): (CloudUser & { hasCompletedOnboarding: true }) | null {
  const user = data?.user as unknown;
  if (!textOf(data?.accessToken) || !user || typeof user !== "object") return null;
  const { id, email, firstName, lastName } = user as Record<string, unknown>;
  if (!textOf(id)) return null;
  const organization = organizationId(data.organization);
  return {
    id: id as string,
    email: typeof email === "string" ? email : "",
    firstName: typeof firstName === "string" ? firstName : undefined,
    lastName: typeof lastName === "string" ? lastName : undefined,
    organizations: (organization ? [organization] : []) as unknown as CloudUser["organizations"],
    hasCompletedOnboarding: true,
  };
}

// The sign-in dialog's API-key way: answers the error text to show, or null when signed in.
export async function signInWithApiKey(input: string): Promise<string | null> {
  const key = input.trim();
  if (!key) return BLANK_API_KEY_TEXT;
  if (!isValidApiKeyFormat(key)) return API_KEY_FORMAT_TEXT;
  let data: ApiKeySignInData;
  try {
    data = await authenticateWithApiKey(key);
  } catch (error) {
    if (error instanceof TinselgateApiError) return error.isUnauthorized ? INVALID_API_KEY_TEXT : error.message;
    return API_KEY_CONNECTION_TEXT;
  }
  const user = apiKeyUser(data);
  if (!user) return API_KEY_CONNECTION_TEXT;
  const organization = organizationId(user.organizations[0]);
  const store = useStudioStore.getState();
  store.setTinselgateAuth(data.accessToken, user, data.refreshToken);
  if (organization) store.setCurrentOrganizationId(organization);
  void setSecret(STUDIO_KEYS.cloudApiKey, key).catch(() => {});
  console.log("[Tinselgate Onboarding] API key authenticated successfully");
  return null;
}
