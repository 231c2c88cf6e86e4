// Protected-resource and authorization-server metadata: asked of the page's own network first,
// then through the backend's proxy when the page runs in the desktop shell.
import { errorText, httpProxy, isDesktopShell } from "@/lib/bridge";
import { CHALLENGE_DISCOVERY_TYPE } from "./challenge";
import { checkedEndpoint } from "./endpoints";
import {
  OAUTH_TAG,
  type AnnouncedDiscovery,
  type AuthServerMetadata,
  type OAuthState,
  type ResourceMetadata,
} from "./types";

export type DiscoveryKind = "resource" | "auth-server";

async function fetchDocument(url: string): Promise<unknown> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`HTTP ${response.status}: ${response.statusText}`);
  return response.json();
}

async function proxiedDocument(url: string): Promise<unknown> {
  try {
    const reply = await httpProxy(url, "GET", {}, null);
    if (reply.status >= 400) throw new Error(`HTTP ${reply.status}`);
    return JSON.parse(reply.body);
  } catch (error) {
    throw new Error(`Discovery failed: ${errorText(error)}`);
  }
}

export async function discoverAuth(url: string, kind: DiscoveryKind): Promise<unknown> {
  try {
    return await fetchDocument(url);
  } catch (direct) {
    if (!isDesktopShell()) {
      throw new Error(`CORS error - OAuth discovery requires the desktop app. Error: ${errorText(direct)}`);
    }
    console.log(OAUTH_TAG, `Direct ${kind} discovery failed, trying the backend proxy`);
    return proxiedDocument(url);
  }
}

// The metadata addresses of a resource or issuer: with its path inserted after the well-known
// part first, then at the root of its origin.
export function wellKnownAddresses(address: string, wellKnown: string): string[] {
  const url = new URL(address);
  const root = `${url.origin}/.well-known/${wellKnown}`;
  const path = url.pathname.replace(/\/+$/, "");
  return path ? [`${root}${path}`, root] : [root];
}

const isDocument = (value: unknown): value is Record<string, unknown> =>
  Boolean(value) && typeof value === "object" && !Array.isArray(value) && Object.keys(value as object).length > 0;

// The first address that gives a document; the last failure when none does.
async function firstDocument(addresses: string[], kind: DiscoveryKind): Promise<Record<string, unknown> | null> {
  let failure: unknown = null;
  for (const address of addresses) {
    try {
      const document = await discoverAuth(address, kind);
      if (isDocument(document)) return document;
      failure = null;
    } catch (error) {
      failure = error;
    }
  }
  if (failure) throw failure;
  return null;
}

export async function discoverResourceMetadata(address: string): Promise<ResourceMetadata> {
  const document = await firstDocument(wellKnownAddresses(address, "oauth-protected-resource"), "resource");
  if (!document) throw new Error("Failed to discover resource metadata");
  return document as ResourceMetadata;
}

export async function discoverAuthServerMetadata(issuer: string): Promise<AuthServerMetadata> {
  const document = await firstDocument(wellKnownAddresses(issuer, "oauth-authorization-server"), "auth-server");
  if (!document) throw new Error("Failed to discover auth server metadata");
  return document as AuthServerMetadata;
}

function firstAuthorizationServer(resource: ResourceMetadata): string {
  const first = Array.isArray(resource.authorization_servers) ? resource.authorization_servers[0] : undefined;
  // An address that cannot be built fails with the platform's own message.
  new URL(first as string);
  return checkedEndpoint(first, "authorization server");
}

function scopesOf(announced: AnnouncedDiscovery | null | undefined, resource: ResourceMetadata): string[] {
  if (announced?.scopesSupported?.length) return [...announced.scopesSupported];
  return Array.isArray(resource.scopes_supported) ? [...resource.scopes_supported] : [];
}

// Discovery from the address the user gave; the result replaces the tab's OAuth state, dropping
// an earlier client and token.
export async function discoverOAuth(address: string, announced?: AnnouncedDiscovery | null): Promise<OAuthState> {
  const resourceMetadata = await discoverResourceMetadata(address);
  const authServerMetadata = await discoverAuthServerMetadata(firstAuthorizationServer(resourceMetadata));
  return {
    authServerUrl: address,
    resourceMetadata,
    authServerMetadata,
    clientRegistration: null,
    selectedScopes: scopesOf(announced, resourceMetadata),
    currentToken: null,
  };
}

// Discovery from the addresses the server announced, read as they are. A refusal names only the
// resource metadata: its first authorization server is then asked at the well-known addresses.
export async function discoverAnnouncedOAuth(announced: AnnouncedDiscovery): Promise<OAuthState> {
  const endpoints = announced.wellKnownEndpoints ?? {};
  const resourceAddress = checkedEndpoint(endpoints.protectedResource, "protected resource metadata address");
  const resource = await discoverAuth(resourceAddress, "resource");
  if (!isDocument(resource)) throw new Error("Failed to discover resource metadata");
  const authServer = endpoints.authorizationServer
    ? await discoverAuth(checkedEndpoint(endpoints.authorizationServer, "authorization server metadata address"), "auth-server")
    : await discoverAuthServerMetadata(firstAuthorizationServer(resource as ResourceMetadata));
  if (!isDocument(authServer)) throw new Error("Failed to discover auth server metadata");
  return {
    authServerUrl: announced.type === CHALLENGE_DISCOVERY_TYPE ? new URL(resourceAddress).origin : `http://localhost:${announced.port}`,
    resourceMetadata: resource as ResourceMetadata,
    authServerMetadata: authServer as AuthServerMetadata,
    clientRegistration: null,
    selectedScopes: scopesOf(announced, resource as ResourceMetadata),
    currentToken: null,
  };
}

export type DiscoveryOutcome = { ok: true; oauthState: OAuthState; status: string } | { ok: false; status: string };

// A discovery as the card shows it: the new state and "✓ Discovery successful!", or the failure
// text (the earlier state stays).
async function outcomeOf(discover: () => Promise<OAuthState>): Promise<DiscoveryOutcome> {
  try {
    return { ok: true, oauthState: await discover(), status: "✓ Discovery successful!" };
  } catch (error) {
    console.error("Discovery failed:", errorText(error));
    return { ok: false, status: `Discovery failed: ${errorText(error) || "Unknown error"}` };
  }
}

export function runDiscovery(address: string, announced?: AnnouncedDiscovery | null): Promise<DiscoveryOutcome> {
  return outcomeOf(() => discoverOAuth(address, announced));
}

export function runAnnouncedDiscovery(announced: AnnouncedDiscovery): Promise<DiscoveryOutcome> {
  return outcomeOf(() => discoverAnnouncedOAuth(announced));
}
