import { readRegistryList, type RegistryEntry } from "./registry-entry";

export const REGISTRY_LIST_PATH = "/api/servers.json";
export const REGISTRY_TIMEOUT_MS = 15000;
// Where the registry's address is set.
const REGISTRY_SETTING = "MARROWDESK_MCP_REGISTRY_URL";

const LOOPBACK_HOSTS = new Set(["localhost", "[::1]"]);

function isLoopbackHost(hostname: string): boolean {
  return LOOPBACK_HOSTS.has(hostname) || /^127\.\d+\.\d+\.\d+$/.test(hostname);
}

// The registry's address as set cannot be used: a fault of the setting, not of the connection.
export class RegistryAddressError extends Error {}

// The server list's address below the registry's base address. The registry's answers decide
// what the user is offered to run, so it is reached over https; plain http only on loopback.
export function registryListUrl(base: string): string {
  if (base.trim() === "") throw new RegistryAddressError(`Invalid registry address: none is set (${REGISTRY_SETTING})`);
  let parsed: URL;
  try {
    parsed = new URL(base);
  } catch {
    throw new RegistryAddressError(`Invalid registry address: ${JSON.stringify(base)} (${REGISTRY_SETTING})`);
  }
  const secure = parsed.protocol === "https:" || (parsed.protocol === "http:" && isLoopbackHost(parsed.hostname));
  if (!secure) throw new RegistryAddressError(`The registry must be reached over https: ${parsed.origin}`);
  return `${base.replace(/\/+$/, "")}${REGISTRY_LIST_PATH}`;
}

// What a failed load shows: its message, and whether the connection may be the cause (not when
// the registry's address itself cannot be used).
export function registryFailure(error: unknown): { message: string; connectionMayFail: boolean } {
  return {
    message: error instanceof Error && error.message ? error.message : "Failed to load marketplace",
    connectionMayFail: !(error instanceof RegistryAddressError),
  };
}

// Fetches and reads the server list; a reply that is not successful fails with its status code.
export async function loadRegistry(
  base: string,
  fetchImpl: typeof fetch = fetch,
  timeoutMs = REGISTRY_TIMEOUT_MS,
): Promise<RegistryEntry[]> {
  const url = registryListUrl(base);
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(new Error("Failed to load marketplace: the registry did not answer in time")), timeoutMs);
  try {
    const response = await fetchImpl(url, { method: "GET", signal: controller.signal });
    if (!response.ok) throw new Error(`Failed to load marketplace: ${response.status}`);
    return readRegistryList(await response.json());
  } finally {
    clearTimeout(timer);
  }
}
