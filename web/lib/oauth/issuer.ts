// Authorization-server metadata is used only when its `issuer` is the issuer its address was built
// from (RFC 8414, section 3.3), compared in canonical form; otherwise another server's metadata
// could send the sign-in, and the code, anywhere.
import { canonicalResource } from "./resource";
import type { AuthServerMetadata } from "./types";
import { addressOfWellKnown } from "./well-known";

// The issuer a metadata address was built for; null for an address of another form.
export const issuerOfMetadataAddress = (address: string) => addressOfWellKnown(address, "oauth-authorization-server");

// Null when the document read at `address` names `issuer`; otherwise the text that refuses it,
// naming both.
export function issuerMismatch(metadata: AuthServerMetadata, issuer: string, address: string): string | null {
  const named = typeof metadata.issuer === "string" ? metadata.issuer : "";
  const expected = canonicalResource(issuer);
  if (named && expected !== null && canonicalResource(named) === expected) return null;
  const claim = named ? `names the issuer ${named}` : "names no issuer";
  return `The authorization server metadata at ${address} ${claim}, not ${issuer}, the authorization server it was read for: the studio does not sign in with it.`;
}
