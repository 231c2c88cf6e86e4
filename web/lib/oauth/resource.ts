// Which server a protected-resource metadata document is for. A document is used for a server only
// when its `resource` names that server: the same origin, at the server's path or above it by
// whole segments (the resource may be the server's origin). Otherwise the token it leads to would
// be issued for another server and replayed by this one.
import { isLoopbackHost } from "./endpoints";
import type { AnnouncedDiscovery, OAuthState, OAuthTab, ResourceMetadata } from "./types";
import { addressOfWellKnown } from "./well-known";

interface Canonical {
  origin: string;
  // Without trailing slashes: "" for the origin itself.
  path: string;
  hostname: string;
}

function canonicalParts(address: string): Canonical | null {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return null;
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return null;
  return { origin: `${url.protocol}//${url.host}`, path: url.pathname.replace(/\/+$/, ""), hostname: url.hostname };
}

// Scheme and host in lower case, no default port, the path without trailing slashes; the query
// and fragment are no part of it. Null for what is not an absolute http(s) address.
export function canonicalResource(address: string): string | null {
  const parts = canonicalParts(address);
  return parts && `${parts.origin}${parts.path}`;
}

export function sameResource(a: string, b: string): boolean {
  const left = canonicalResource(a);
  return left !== null && left === canonicalResource(b);
}

// `named` at the server's path or above it by whole segments, on the server's origin.
function covers(named: Canonical, server: Canonical): boolean {
  if (named.origin !== server.origin) return false;
  return named.path === server.path || named.path === "" || server.path.startsWith(`${named.path}/`);
}

// The resource a metadata address was built for; null for an address of another form.
export const resourceOfMetadataAddress = (address: string) => addressOfWellKnown(address, "oauth-protected-resource");

// A record the backend composed from a log line that only named a port: its resource address is
// made up from that port, no statement of the server's.
export function madeUpResource(announced: AnnouncedDiscovery | null | undefined): boolean {
  return announced?.type === "oauth_discovery" && typeof announced.port === "number" && announced.resourceUri === `http://localhost:${announced.port}`;
}

// How the document's resource is checked: `server` the server's own address, or `origin` when
// only the origin of `server` is known (an address the user typed, or one made up).
export type ResourceCheck = "server" | "origin";

// An address the user typed, or one built from a metadata address: the server's own when it has
// a path, else only its origin.
export const addressCheck = (address: string): ResourceCheck => (canonicalParts(address)?.path ? "server" : "origin");

const NOT_FOR_THIS_SERVER = "a token issued for it would be for another server, so the studio does not sign in with it.";

// The text for a document that names the server on another loopback name of this machine
// (localhost beside 127.0.0.1): the server has to be added under the address its metadata names.
function anotherAddressText(named: string, server: string): string {
  return `The protected-resource metadata names this server as ${named}, not as ${server}, the address it was added under. Add the server under ${named} to sign in to it.`;
}

// A resource identifier has no user information, query or fragment: one with any of them names
// another resource than the server's, however its other parts read.
function plainResource(named: string): boolean {
  const authority = /^[a-z][a-z0-9+.-]*:\/\/([^/?#]*)/i.exec(named)?.[1] ?? "";
  return !authority.includes("@") && !/[?#]/.test(named);
}

// Null when the document names `server`; otherwise the text that refuses it, naming both addresses.
export function resourceMismatch(metadata: ResourceMetadata | null | undefined, server: string, check: ResourceCheck = "server"): string | null {
  const named = typeof metadata?.resource === "string" ? metadata.resource : "";
  if (!named) return `The protected-resource metadata names no resource, so it is not shown to be for ${server}: the studio does not sign in with it.`;
  const namedParts = plainResource(named) ? canonicalParts(named) : null;
  const serverParts = canonicalParts(server);
  if (namedParts && serverParts) {
    if (check === "origin" ? namedParts.origin === serverParts.origin : covers(namedParts, serverParts)) return null;
    const elsewhere = { ...namedParts, origin: namedParts.origin.replace(namedParts.hostname, serverParts.hostname) };
    const sameMachine = isLoopbackHost(namedParts.hostname) && isLoopbackHost(serverParts.hostname) && namedParts.hostname !== serverParts.hostname;
    if (check === "server" && sameMachine && covers(elsewhere, serverParts)) return anotherAddressText(named, server);
  }
  return `The protected-resource metadata is for ${named}, not for this server ${server}: ${NOT_FOR_THIS_SERVER}`;
}

// The address of the server a tab signs in to, in canonical form: an HTTP server's own address,
// else the resource of the tab's discovery.
export function signInResource(tab: Pick<OAuthTab, "serverUrl">, state: OAuthState | null | undefined): string | null {
  const named = tab.serverUrl || state?.resourceMetadata?.resource;
  if (typeof named !== "string" || !named) return null;
  return canonicalResource(named) ?? named;
}

// For a state kept from before: its document must name the tab's HTTP server too.
export function stateResourceMismatch(tab: Pick<OAuthTab, "serverUrl">, state: OAuthState | null | undefined): string | null {
  return tab.serverUrl && state?.resourceMetadata ? resourceMismatch(state.resourceMetadata, tab.serverUrl) : null;
}

// The tabs a token issued for `resource` may go to: those whose server is that resource.
export function tokenTakers<T extends Pick<OAuthTab, "serverUrl" | "auth">>(tabs: readonly T[], resource: string): T[] {
  return tabs.filter((tab) => {
    const own = signInResource(tab, tab.auth?.oauthState);
    return own !== null && sameResource(own, resource);
  });
}
