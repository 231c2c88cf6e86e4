// Which server a protected-resource metadata document is for. A document is used for a server only
// when its `resource` names that server (the same origin and path, in canonical form): otherwise
// the token it leads to would be issued for another server and replayed by this one.
import type { OAuthState, OAuthTab, ResourceMetadata } from "./types";

// Scheme and host in lower case, no default port, the path without trailing slashes; the query
// and fragment are no part of it. Null for what is not an absolute http(s) address.
export function canonicalResource(address: string): string | null {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return null;
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return null;
  return `${url.protocol}//${url.host}${url.pathname.replace(/\/+$/, "")}`;
}

export function sameResource(a: string, b: string): boolean {
  const left = canonicalResource(a);
  return left !== null && left === canonicalResource(b);
}

// `resource` on the origin of `address`, and at its path when it has one: an address the user
// gave, or one built from a metadata address, when the studio knows no address of the server.
function withinAddress(resource: string, address: string): boolean {
  const expected = canonicalResource(address);
  const named = canonicalResource(resource);
  if (expected === null || named === null) return false;
  const origin = new URL(address).origin;
  return expected === origin ? named === origin || named.startsWith(`${origin}/`) : named === expected;
}

// The resource a metadata address was built for (RFC 9728: the well-known part inserted after the
// origin); null for an address of another form.
export function resourceOfMetadataAddress(address: string): string | null {
  const WELL_KNOWN = "/.well-known/oauth-protected-resource";
  try {
    const url = new URL(address);
    if (url.pathname !== WELL_KNOWN && !url.pathname.startsWith(`${WELL_KNOWN}/`)) return null;
    return `${url.origin}${url.pathname.slice(WELL_KNOWN.length)}`;
  } catch {
    return null;
  }
}

// Null when the document names `server`; otherwise the text that refuses it, naming both addresses.
// `loose`: `server` is only an address the resource must lie at (see `withinAddress`).
export function resourceMismatch(metadata: ResourceMetadata | null | undefined, server: string, loose = false): string | null {
  const named = typeof metadata?.resource === "string" ? metadata.resource : "";
  if (!named) return `The protected-resource metadata names no resource, so it is not shown to be for ${server}: the studio does not sign in with it.`;
  if (loose ? withinAddress(named, server) : sameResource(named, server)) return null;
  return `The protected-resource metadata is for ${named}, not for this server ${server}: a token issued for it would be for another server, so the studio does not sign in with it.`;
}

// The address of the server a tab signs in to: an HTTP server's own address, else the resource of
// the tab's discovery.
export function signInResource(tab: Pick<OAuthTab, "serverUrl">, state: OAuthState | null | undefined): string | null {
  if (tab.serverUrl) return tab.serverUrl;
  const named = state?.resourceMetadata?.resource;
  return typeof named === "string" && named ? named : null;
}

// For a state kept from before: its document must name the tab's HTTP server too.
export function stateResourceMismatch(tab: Pick<OAuthTab, "serverUrl">, state: OAuthState | null | undefined): string | null {
  return tab.serverUrl && state?.resourceMetadata ? resourceMismatch(state.resourceMetadata, tab.serverUrl) : null;
}
