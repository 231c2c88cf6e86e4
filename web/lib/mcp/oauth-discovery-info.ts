// What the backend found when a server announced OAuth in its output.
export interface WellKnownEndpoints {
  authorizationServer?: string;
  protectedResource?: string;
}

export interface OAuthDiscoveryInfo {
  type: string;
  port?: number;
  resourceUri?: string;
  authorizationServers?: string[];
  scopesSupported?: string[];
  wellKnownEndpoints?: WellKnownEndpoints;
  // Kept by the page: a refusal named no metadata, which was found at the server's well-known address.
  metadataAtWellKnown?: boolean;
}
