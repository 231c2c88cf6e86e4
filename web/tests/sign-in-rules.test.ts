import { describe, expect, it } from "vitest";
import {
  asksForSignIn, clientPlan, nextStepUp, refusalOf, refusesClient, stepUpScopes, stepUpText, unionScopes, type OAuthState, type Refusal,
} from "@/lib/oauth";

// Which refusals ask for a sign-in, and when a sign-in registers a new client first.

const METADATA = "http://localhost:3000/.well-known/oauth-protected-resource/mcp";
const named = `, resource_metadata="${METADATA}"`;
const SSE_CAUSE = "; SSE connection closed before sending endpoint: stream status=401 Unauthorized, Stream ended";
const connect = (status: number, challenge = named, ct = "application/json; charset=utf-8") =>
  `Streamable HTTP returned status=${status}, ct=${ct}${challenge}${SSE_CAUSE}`;
const request = (status: number, challenge = named) => `HTTP ${status}: {"error":"invalid_token","error_description":"gone"}${challenge}`;
const SCOPE = ', error="insufficient_scope"';

const knownOAuth = { oauthDiscovery: { type: "www_authenticate" } };
const signedIn = { jwtToken: "t", oauthState: { currentToken: { access_token: "t" } } };

describe("which refusals ask for a sign-in", () => {
  it.each([
    // [what, error text, the tab's auth, asks]
    ["a refused connect naming its metadata", connect(401), {}, true],
    ["the same while a token is held", connect(401), signedIn, true],
    ["a refused request naming its metadata", request(401), {}, true],
    ["a refused request of a tab that knows its OAuth, naming nothing", request(401, ""), knownOAuth, true],
    ["a refused connect of a tab that knows its OAuth, naming nothing", connect(401, ""), knownOAuth, true],
    ["a 401 naming nothing, OAuth unknown", request(401, ""), {}, false],
    ["a 403 for want of scope", request(403, `${SCOPE}${named}`), {}, true],
    ["a refused connect for want of scope", connect(403, `${SCOPE}${named}`), {}, true],
    ["a 403 for want of scope of a known server, naming no metadata", request(403, SCOPE), knownOAuth, true],
    ["a 403 for another reason", request(403, named), knownOAuth, false],
    ["a server error", 'HTTP 500: {"error":"server_error"}', knownOAuth, false],
    ["a connect that failed otherwise", "connect ECONNREFUSED 127.0.0.1:3000", knownOAuth, false],
    ["metadata on a remote plain-http address", request(401, ', resource_metadata="http://example.test/x"'), {}, false],
    ["metadata written into the body only", 'HTTP 401: resource_metadata="http://localhost:1/x" and more', {}, false],
  ])("%s", (_, text, auth, asks) => {
    expect(asksForSignIn({ isConnected: false, isConnecting: false, connectionError: text, auth })).toBe(asks);
  });

  it("reads the status, the metadata, the want of scope and a Bearer challenge that named nothing", () => {
    const plain = { insufficientScope: false, scopes: [], bearerOnly: false };
    expect(refusalOf(connect(401))).toEqual({ status: 401, metadata: METADATA, ...plain });
    expect(refusalOf(request(403, `${SCOPE}${named}`))).toEqual({ status: 403, metadata: METADATA, insufficientScope: true, scopes: [], bearerOnly: false });
    expect(refusalOf(request(401, ""))).toEqual({ status: 401, metadata: null, ...plain });
    // The scopes a refusal for want of scope asks for, from a request and from a connect.
    const scoped = `${SCOPE}, scope="mcp:tools mcp:write"`;
    const scopes = ["mcp:tools", "mcp:write"];
    expect(refusalOf(request(403, `${scoped}${named}`))).toEqual({ status: 403, metadata: METADATA, insufficientScope: true, scopes, bearerOnly: false });
    expect(refusalOf(request(403, scoped))).toMatchObject({ metadata: null, insufficientScope: true, scopes });
    expect(refusalOf(connect(403, `${scoped}${named}`))).toEqual({ status: 403, metadata: METADATA, insufficientScope: true, scopes, bearerOnly: false });
    expect(refusalOf(connect(403, scoped))).toMatchObject({ metadata: null, insufficientScope: true, scopes });
    const bearer = ', challenge="Bearer"';
    expect(refusalOf(connect(401, bearer))).toEqual({ status: 401, metadata: null, ...plain, bearerOnly: true });
    expect(refusalOf(request(401, bearer))).toEqual({ status: 401, metadata: null, ...plain, bearerOnly: true });
    // Only where the backend puts it.
    expect(refusalOf(`HTTP 401: {"note":"${bearer.replace(/"/g, "'")}"}`)?.bearerOnly).toBe(false);
    expect(refusalOf("HTTP 404: not here")).toBeNull();
  });

  it("a tab that is connected or connecting again asks for nothing", () => {
    for (const fields of [{ isConnected: true, isConnecting: false }, { isConnected: false, isConnecting: true }]) {
      expect(asksForSignIn({ ...fields, connectionError: connect(401), auth: {} })).toBe(false);
    }
  });
});

const registered = { client_id: "c1", client_id_issued_at: 1, client_name: "Studio", redirect_uris: ["marrowdesk://oauth/callback"] };
const typed = { client_id: "mine", redirect_uris: ["marrowdesk://oauth/callback"] };
const stateWith = (clientRegistration: OAuthState["clientRegistration"], registration = true): OAuthState => ({
  authServerUrl: "http://localhost:3000",
  resourceMetadata: null,
  authServerMetadata: { authorization_endpoint: "http://localhost:3001/authorize", ...(registration ? { registration_endpoint: "http://localhost:3001/register" } : {}) },
  clientRegistration,
  selectedScopes: [],
  currentToken: null,
});

describe("when a sign-in registers a new client first", () => {
  it.each([
    // [what, state, sign-in asked, token held, client refused, plan]
    ["a first sign-in", stateWith(registered), true, false, false, "keep"],
    ["a sign-in again after a refusal", stateWith(registered), true, true, false, "register"],
    ["a new authorization of a session the server still takes", stateWith(registered), false, true, false, "keep"],
    ["after a refusal, a client id typed in", stateWith(typed), true, true, false, "keep"],
    ["after a refusal, a server without registration", stateWith(registered, false), true, true, false, "keep"],
    ["a client answered invalid_client", stateWith(registered), false, false, true, "register"],
    ["a typed-in client answered invalid_client", stateWith(typed), false, false, true, "register"],
    ["invalid_client from a server without registration", stateWith(typed, false), false, false, true, "refused"],
  ] as const)("%s: %s", (_, state, signInAsked, tokenHeld, clientRefused, plan) => {
    expect(clientPlan({ state, signInAsked, tokenHeld, clientRefused })).toBe(plan);
  });

  it.each([
    [400, '{"error":"invalid_client","error_description":"Invalid client_id"}', true],
    [401, '{"error":"invalid_client"}', true],
    [400, '{"error":"invalid_request"}', false],
    [400, "<p>Error: invalid_client</p>", true],
    [400, "<p>Error: invalid_client_metadata</p>", false],
    [302, "", false],
    [200, '{"error":"invalid_client"}', false],
    [500, '{"error":"invalid_client"}', false],
  ])("an answer %s %s refuses the client: %s", (status, body, refuses) => {
    expect(refusesClient(status, body)).toBe(refuses);
  });
});

describe("a sign-in for more scope", () => {
  it.each([
    // [held, asked by the refusal, the next sign-in asks for]
    [["mcp:tools"], ["mcp:tools", "mcp:write"], ["mcp:tools", "mcp:write"]],
    [["mcp:tools"], ["mcp:write"], ["mcp:tools", "mcp:write"]],
    [["a", "b"], ["b", "a"], ["a", "b"]],
    [[], ["mcp:write"], ["mcp:write"]],
    [["mcp:tools"], [], ["mcp:tools"]],
    [["a", "a", ""], ["b", "b"], ["a", "b"]],
  ])("held %j, asked %j: signs in for %j", (held, asked, expected) => {
    expect(unionScopes(held, asked)).toEqual(expected);
    const state = { selectedScopes: held, currentToken: null } as unknown as OAuthState;
    expect(stepUpScopes(state, { scopes: asked, signedInWith: null, refusedAgain: false })).toEqual(expected);
  });

  it("takes the held scopes from what the token endpoint granted, when it said", () => {
    const state = { selectedScopes: ["asked"], currentToken: { access_token: "t", scope: "granted other" } } as unknown as OAuthState;
    expect(stepUpScopes(state, { scopes: ["more"], signedInWith: null, refusedAgain: false })).toEqual(["granted", "other", "more"]);
  });

  const refusal = (...scopes: string[]): Refusal => ({ status: 403, metadata: null, insufficientScope: true, scopes, bearerOnly: false });

  it("a refusal after a step-up sign-in for the same scopes is said once, and asks for no sign-in again", () => {
    const held = { selectedScopes: ["mcp:tools"], currentToken: { access_token: "t" } } as unknown as OAuthState;
    const first = nextStepUp(null, refusal("mcp:tools", "mcp:write"));
    expect(first).toEqual({ scopes: ["mcp:tools", "mcp:write"], signedInWith: null, refusedAgain: false });
    expect(stepUpText(held, first)).toMatch(/^The server asks for more permission: mcp:write\. .*asks for mcp:tools mcp:write\.$/);
    // Another tool's refusal before the sign-in adds its scopes.
    expect(nextStepUp(first, refusal("mcp:admin")).scopes).toEqual(["mcp:tools", "mcp:write", "mcp:admin"]);
    const signedIn = { ...first, signedInWith: ["mcp:tools", "mcp:write"] };
    const again = nextStepUp(signedIn, refusal("mcp:write"));
    expect(again.refusedAgain).toBe(true);
    expect(stepUpText(held, again)).toMatch(/refused the token of the new sign-in for want of the permission mcp:write again/);
    expect(nextStepUp(again, refusal("mcp:write"))).toBe(again);
    expect(nextStepUp(signedIn, refusal()).refusedAgain).toBe(true);
    // A refusal for a scope that sign-in did not ask for is a new step-up.
    expect(nextStepUp(signedIn, refusal("mcp:admin"))).toEqual({ scopes: ["mcp:admin"], signedInWith: null, refusedAgain: false });
  });
});
