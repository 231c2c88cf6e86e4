// Protected-resource and authorization-server metadata: asked of the page's own network first,
// then through the backend's proxy when the page runs in the desktop shell.
import { errorText, httpProxy, isDesktopShell } from "@/lib/bridge";
import { CHALLENGE_DISCOVERY_TYPE } from "./challenge";
import { checkedEndpoint } from "./endpoints";
import { issuerMismatch, issuerOfMetadataAddress } from "./issuer";
import { addressCheck, madeUpResource, resourceMismatch, resourceOfMetadataAddress, type ResourceCheck } from "./resource";
import { wellKnownAddresses } from "./well-known";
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


const isDocument = (value: unknown): value is Record<string, unknown> =>
  Boolean(value) && typeof value === "object" && !Array.isArray(value) && Object.keys(value as object).length > 0;

interface Found {
  document: Record<string, unknown>;
  address: string;
}

// The first address that gives a document, with that address; the last failure when none does.
async function firstDocument(addresses: string[], kind: DiscoveryKind): Promise<Found | null> {
  let failure: unknown = null;
  for (const address of addresses) {
    try {
      const document = await discoverAuth(address, kind);
      if (isDocument(document)) return { document, address };
      failure = null;
    } catch (error) {
      failure = error;
    }
  }
  if (failure) throw failure;
  return null;
}

// The document of the resource at `address`, which must name `server`; without one (a server
// with no address of its own) its resource must lie at `address`.
export async function discoverResourceMetadata(address: string, server?: string | null): Promise<ResourceMetadata> {
  const found = await firstDocument(wellKnownAddresses(address, "oauth-protected-resource"), "resource");
  if (!found) throw new Error("Failed to discover resource metadata");
  const document = found.document as ResourceMetadata;
  const mismatch = server ? resourceMismatch(document, server) : resourceMismatch(document, address, addressCheck(address));
  if (mismatch) throw new Error(mismatch);
  return document;
}

// The metadata read at `address`, whose issuer must be `issuer`.
function checkedIssuer(found: Found, issuer: string): AuthServerMetadata {
  const mismatch = issuerMismatch(found.document as AuthServerMetadata, issuer, found.address);
  if (mismatch) throw new Error(mismatch);
  return found.document as AuthServerMetadata;
}

export async function discoverAuthServerMetadata(issuer: string): Promise<AuthServerMetadata> {
  const found = await firstDocument(wellKnownAddresses(issuer, "oauth-authorization-server"), "auth-server");
  if (!found) throw new Error("Failed to discover auth server metadata");
  return checkedIssuer(found, issuer);
}

// A metadata address the server announced: its issuer is the one the address was built for, else
// the first authorization server the resource metadata names.
async function announcedAuthServerMetadata(address: string, resource: ResourceMetadata): Promise<AuthServerMetadata> {
  const checked = checkedEndpoint(address, "authorization server metadata address");
  const issuer = issuerOfMetadataAddress(checked) ?? firstAuthorizationServer(resource);
  const document = await discoverAuth(checked, "auth-server");
  if (!isDocument(document)) throw new Error("Failed to discover auth server metadata");
  return checkedIssuer({ document, address: checked }, issuer);
}

// What a server's well-known metadata addresses hold: the address of a document that names it,
// else the refusal of the first document found, which names another server.
export type WellKnownMetadata = { address: string } | { refusal: string };

// For a server that refused with a Bearer challenge naming no metadata: the first of its
// well-known metadata addresses (path inserted first, then the root) whose document names it;
// null when no document is served there. Never throws.
export async function wellKnownResourceMetadata(server: string): Promise<WellKnownMetadata | null> {
  let addresses: string[];
  try {
    addresses = wellKnownAddresses(server, "oauth-protected-resource");
  } catch {
    return null;
  }
  let refusal: string | null = null;
  for (const address of addresses) {
    try {
      const document = await discoverAuth(address, "resource");
      if (!isDocument(document)) continue;
      const mismatch = resourceMismatch(document as ResourceMetadata, server);
      if (!mismatch) return { address };
      refusal ??= mismatch;
    } catch {
      // not served there
    }
  }
  return refusal === null ? null : { refusal };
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
// an earlier client and token. `server`: the address of the tab's HTTP server, which the
// metadata must name; nothing is asked of its authorization server otherwise.
export async function discoverOAuth(address: string, announced?: AnnouncedDiscovery | null, server?: string | null): Promise<OAuthState> {
  const resourceMetadata = await discoverResourceMetadata(address, server);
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

// The address the announced discovery's document must name, and how: an HTTP server's own
// address; else the resource the server announced (only its origin when the backend made it up
// from a port); else the one its metadata address was built for.
function announcedResource(announced: AnnouncedDiscovery, resourceAddress: string, server?: string | null): [string, ResourceCheck] {
  if (server) return [server, "server"];
  if (announced.resourceUri) return [announced.resourceUri, madeUpResource(announced) ? "origin" : "server"];
  const built = resourceOfMetadataAddress(resourceAddress) ?? new URL(resourceAddress).origin;
  return [built, addressCheck(built)];
}

// Discovery from the addresses the server announced, read as they are. A refusal names only the
// resource metadata: its first authorization server is then asked at the well-known addresses.
export async function discoverAnnouncedOAuth(announced: AnnouncedDiscovery, server?: string | null): Promise<OAuthState> {
  const endpoints = announced.wellKnownEndpoints ?? {};
  const resourceAddress = checkedEndpoint(endpoints.protectedResource, "protected resource metadata address");
  const resource = await discoverAuth(resourceAddress, "resource");
  if (!isDocument(resource)) throw new Error("Failed to discover resource metadata");
  const mismatch = resourceMismatch(resource as ResourceMetadata, ...announcedResource(announced, resourceAddress, server));
  if (mismatch) throw new Error(mismatch);
  const authServer = endpoints.authorizationServer
    ? await announcedAuthServerMetadata(endpoints.authorizationServer, resource as ResourceMetadata)
    : await discoverAuthServerMetadata(firstAuthorizationServer(resource as ResourceMetadata));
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

export function runDiscovery(address: string, announced?: AnnouncedDiscovery | null, server?: string | null): Promise<DiscoveryOutcome> {
  return outcomeOf(() => discoverOAuth(address, announced, server));
}

export function runAnnouncedDiscovery(announced: AnnouncedDiscovery, server?: string | null): Promise<DiscoveryOutcome> {
  return outcomeOf(() => discoverAnnouncedOAuth(announced, server));
}
