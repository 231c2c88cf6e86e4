// The OAuth records a project tab keeps in its auth record.

// Protected-resource metadata as received.
export interface ResourceMetadata {
  resource?: string;
  authorization_servers?: string[];
  scopes_supported?: string[];
  [member: string]: unknown;
}

// Authorization-server metadata as received.
export interface AuthServerMetadata {
  issuer?: string;
  authorization_endpoint?: string;
  token_endpoint?: string;
  registration_endpoint?: string;
  [member: string]: unknown;
}

// The registration reply as received, or {client_id, redirect_uris} for a typed-in client.
export interface ClientRegistration {
  client_id: string;
  client_secret?: string;
  token_endpoint_auth_method?: string;
  redirect_uris?: string[];
  [member: string]: unknown;
}

// The token endpoint's reply as received.
export interface TokenResponse {
  access_token?: string;
  [member: string]: unknown;
}

export interface OAuthState {
  authServerUrl: string;
  resourceMetadata: ResourceMetadata | null;
  authServerMetadata: AuthServerMetadata | null;
  clientRegistration: ClientRegistration | null;
  selectedScopes: string[];
  currentToken: TokenResponse | null;
}

// What the server announced about its OAuth discovery.
export interface AnnouncedDiscovery {
  type?: string;
  port?: number | null;
  // The server's own address, as it announced it.
  resourceUri?: string | null;
  scopesSupported?: string[] | null;
  wellKnownEndpoints?: { protectedResource?: string | null; authorizationServer?: string | null } | null;
  metadataAtWellKnown?: boolean;
}

// A refusal for want of scope that waits for a sign-in with more permission (see step-up.ts).
export interface ScopeStepUp {
  // The scopes the server's refusals asked for.
  scopes: string[];
  // The scopes the sign-in since then asked for, once its token was saved; null before.
  signedInWith: string[] | null;
  // A token of that sign-in was refused the same way again.
  refusedAgain: boolean;
}

// The members of a tab's auth record that the OAuth flow reads and writes.
export interface OAuthProjectAuth {
  jwtToken?: string;
  apiKey?: string;
  oauthState?: OAuthState | null;
  oauthDiscovery?: AnnouncedDiscovery | null;
  // The server refused the token for want of scope.
  scopeStepUp?: ScopeStepUp | null;
  [member: string]: unknown;
}

export interface OAuthTab {
  id: string;
  isConnected?: boolean;
  projectPath?: string | null;
  projectName?: string | null;
  // The address of an HTTP server.
  serverUrl?: string | null;
  // Its server refused it and asks for a sign-in.
  signInAsked?: boolean;
  auth?: OAuthProjectAuth | null;
}

// The tab store operations the flow needs.
export interface OAuthTabs {
  getTab(id: string): OAuthTab | undefined;
  getTabByProjectPath(path: string): OAuthTab | undefined;
  updateTabAuth(tabId: string, members: Partial<OAuthProjectAuth>): void | Promise<void>;
  // The open tabs, for a token whose flow's tab is gone.
  list?(): OAuthTab[];
  // The studio-wide OAuth state, for a flow that named no tab.
  studioOAuthState?(): OAuthState | null;
}

export const OAUTH_TAG = "[OAuth]";
