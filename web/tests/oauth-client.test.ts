import { describe, expect, it } from "vitest";
import {
  authAfterReset,
  base64url,
  buildAuthorizationUrl,
  buildTokenRequest,
  codeChallengeS256,
  createCodeVerifier,
  createState,
  isAllowedEndpoint,
  issuerMismatch,
  issuerOfMetadataAddress,
  madeUpResource,
  maskToken,
  oauthPanel,
  resourceMismatch,
  sameResource,
  unusableTokenType,
  wellKnownAddresses,
  type OAuthState,
} from "@/lib/oauth";

describe("PKCE", () => {
  it("matches the S256 example of the PKCE standard", async () => {
    const octets = [116, 24, 223, 180, 151, 153, 224, 37, 79, 250, 96, 125, 216, 173, 187, 186, 22, 212, 37, 77, 105, 214, 191, 240, 91, 88, 5, 88, 83, 132, 141, 121];
    const verifier = base64url(new Uint8Array(octets));
    expect(verifier).toBe("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
    expect(await codeChallengeS256(verifier)).toBe("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  });

  it("makes fresh 43-character verifiers and 22-character states of the Base64url alphabet", () => {
    const verifiers = new Set(Array.from({ length: 20 }, createCodeVerifier));
    expect(verifiers.size).toBe(20);
    for (const verifier of verifiers) expect(verifier).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(createState()).toMatch(/^[A-Za-z0-9_-]{22}$/);
  });
});

describe("endpoints from metadata", () => {
  it.each([
    ["https://auth.example.test/token", true],
    ["http://127.0.0.1:9000/token", true],
    ["http://127.8.9.10/token", true],
    ["http://localhost:3005/authorize", true],
    ["http://[::1]:8080/register", true],
    ["http://auth.example.test/token", false],
    ["http://127.0.0.1.example.test/token", false],
    ["http://localhost.example.test/token", false],
    ["https://user:pass@auth.example.test/token", false],
    ["javascript:alert(1)", false],
    ["file:///etc/passwd", false],
    ["not an address", false],
  ])("%s allowed: %s", (address, allowed) => {
    expect(isAllowedEndpoint(address)).toBe(allowed);
  });
});

describe("well-known addresses", () => {
  it.each([
    ["http://localhost:3005", ["http://localhost:3005/.well-known/oauth-protected-resource"]],
    ["http://localhost:3005/", ["http://localhost:3005/.well-known/oauth-protected-resource"]],
    ["http://localhost:3005/mcp", ["http://localhost:3005/.well-known/oauth-protected-resource/mcp", "http://localhost:3005/.well-known/oauth-protected-resource"]],
    ["https://h.test/a/b/?x=1", ["https://h.test/.well-known/oauth-protected-resource/a/b", "https://h.test/.well-known/oauth-protected-resource"]],
  ])("%s is looked up at %j", (address, expected) => {
    expect(wellKnownAddresses(address, "oauth-protected-resource")).toEqual(expected);
  });
});

describe("whether metadata names the server", () => {
  const SERVER = "http://localhost:19160/mcp";
  it.each([
    // [resource named, server, same address]
    [SERVER, SERVER, true],
    ["http://localhost:19160/mcp/", SERVER, true],
    [SERVER, "http://localhost:19160/mcp/", true],
    ["http://LOCALHOST:19160/mcp", SERVER, true],
    ["HTTP://localhost:19160/mcp", SERVER, true],
    ["http://localhost:80/mcp", "http://localhost/mcp", true],
    ["https://h.test:443/mcp", "https://h.test/mcp", true],
    ["http://localhost:443/mcp", "http://localhost/mcp", false],
    ["https://h.test:80/mcp", "https://h.test/mcp", false],
    ["http://localhost:19160", "http://localhost:19160/", true],
    ["http://localhost:19120/mcp", SERVER, false],
    ["http://127.0.0.1:19160/mcp", SERVER, false],
    ["https://localhost:19160/mcp", SERVER, false],
    ["http://localhost:19160/MCP", SERVER, false],
    ["http://localhost:19160/mcp/other", SERVER, false],
    ["http://localhost:19160/mc", SERVER, false],
    ["not an address", SERVER, false],
    ["file:///mcp", "file:///mcp", false],
  ])("%s for %s: %s", (resource, server, same) => {
    expect(sameResource(resource, server)).toBe(same);
    expect(resourceMismatch({ resource }, server) === null).toBe(same);
  });

  it.each([
    // A resource above the server's address by whole segments, its origin included, names it too.
    ["http://localhost:19160", SERVER, true],
    ["http://localhost:19160/", SERVER, true],
    ["http://localhost:19160/a", "http://localhost:19160/a/b/mcp", true],
    ["http://localhost:19160/a/b", "http://localhost:19160/a/b/mcp/", true],
    ["http://localhost:19160/a/", "http://localhost:19160/a/mcp", true],
    // A sibling path, a path below, another origin or scheme does not.
    ["http://localhost:19160/a/c", "http://localhost:19160/a/b/mcp", false],
    ["http://localhost:19160/ab", "http://localhost:19160/a/b", false],
    ["http://localhost:19161", SERVER, false],
    ["https://localhost:19160", SERVER, false],
    ["http://localhost:19160/mcp/a", SERVER, false],
  ])("%s names the server %s: %s", (resource, server, names) => {
    expect(resourceMismatch({ resource }, server) === null).toBe(names);
  });

  it.each([
    // User information, a query or a fragment makes it another resource than the server's.
    ["http://evil@localhost:19160/mcp", SERVER],
    ["http://user:pass@localhost:19160/mcp", SERVER],
    ["http://@localhost:19160/mcp", SERVER],
    ["http://evil@localhost:19160", SERVER],
    ["http://localhost:19160/mcp?tenant=other", SERVER],
    ["http://localhost:19160/mcp?", SERVER],
    ["http://localhost:19160?tenant=other", SERVER],
    ["http://localhost:19160/mcp#part", SERVER],
    ["http://evil@localhost:4100/mcp", "http://localhost:4100"],
  ])("%s is another server than %s", (resource, server) => {
    expect(resourceMismatch({ resource }, server)).toBe(
      `The protected-resource metadata is for ${resource}, not for this server ${server}: a token issued for it would be for another server, so the studio does not sign in with it.`,
    );
    expect(resourceMismatch({ resource }, server, "origin")).not.toBeNull();
  });

  it("names both addresses when it refuses, and refuses a document that names no resource", () => {
    const text = resourceMismatch({ resource: "http://localhost:19120/mcp" }, SERVER) ?? "";
    expect(text).toContain("http://localhost:19120/mcp");
    expect(text).toContain(SERVER);
    expect(text).toContain("a token issued for it would be for another server");
    expect(resourceMismatch({ authorization_servers: ["http://localhost:1"] }, SERVER)).toContain(SERVER);
  });

  it("tells a server added under another loopback name to add it under the name its metadata gives", () => {
    const text = resourceMismatch({ resource: SERVER }, "http://127.0.0.1:19160/mcp") ?? "";
    expect(text).toBe(
      `The protected-resource metadata names this server as ${SERVER}, not as http://127.0.0.1:19160/mcp, the address it was added under. Add the server under ${SERVER} to sign in to it.`,
    );
    // Another port is another server.
    expect(resourceMismatch({ resource: SERVER }, "http://127.0.0.1:19161/mcp")).toContain("a token issued for it would be for another server");
  });

  it("takes any resource on the origin of an address made up from an announced port, and only there", () => {
    const composed = { type: "oauth_discovery", port: 4100, resourceUri: "http://localhost:4100" };
    expect(madeUpResource(composed)).toBe(true);
    for (const announced of [{ ...composed, resourceUri: "http://localhost:4100/mcp" }, { ...composed, type: "www_authenticate" }, { ...composed, port: 4101 }]) {
      expect(madeUpResource(announced)).toBe(false);
    }
    expect(resourceMismatch({ resource: "http://localhost:4100/any/path" }, composed.resourceUri, "origin")).toBeNull();
    expect(resourceMismatch({ resource: "http://localhost:4101/mcp" }, composed.resourceUri, "origin")).toContain("http://localhost:4101/mcp");
  });
});

describe("whether authorization-server metadata is the issuer's", () => {
  const AT = "http://localhost:19161/.well-known/oauth-authorization-server";
  it.each([
    ["http://localhost:19161", "http://localhost:19161", true],
    ["http://localhost:19161/", "http://localhost:19161", true],
    ["http://LOCALHOST:19161", "http://localhost:19161/", true],
    ["http://localhost:19161/tenant", "http://localhost:19161/tenant", true],
    ["https://accounts.example.com", "http://localhost:19161", false],
    ["http://localhost:19161/tenant", "http://localhost:19161", false],
    ["http://localhost:19162", "http://localhost:19161", false],
    [undefined, "http://localhost:19161", false],
  ])("issuer %s read for %s: %s", (issuer, expected, same) => {
    expect(issuerMismatch({ issuer }, expected, AT) === null).toBe(same);
  });

  it("names both, and where the document was read", () => {
    expect(issuerMismatch({ issuer: "https://accounts.example.com" }, "http://localhost:19161", AT)).toBe(
      `The authorization server metadata at ${AT} names the issuer https://accounts.example.com, not http://localhost:19161, the authorization server it was read for: the studio does not sign in with it.`,
    );
  });

  it.each([
    [AT, "http://localhost:19161"],
    [`${AT}/tenant`, "http://localhost:19161/tenant"],
    ["http://localhost:19161/metadata.json", null],
  ])("the issuer of the metadata address %s is %s", (address, issuer) => {
    expect(issuerOfMetadataAddress(address)).toBe(issuer);
  });
});

describe("masked token preview", () => {
  it.each([
    ["", "..."],
    ["abc", "..."],
    ["abcdefgh", "ab..."],
    ["0123456789abcdefghijklmnopqrstuv", "0123..."],
    ["A".repeat(20) + "-".repeat(30) + "Z".repeat(10), "A".repeat(20) + "..." + "Z".repeat(10)],
  ])("%j shows %j", (token, preview) => {
    expect(maskToken(token)).toBe(preview);
  });
});

describe("authorization address", () => {
  const request = {
    authorizationEndpoint: "https://as.test/authorize?tenant=t1",
    clientId: "client 1",
    redirectUri: "marrowdesk://oauth/callback",
    state: "st",
    codeChallenge: "ch",
  };

  it("keeps the endpoint's parameters and sends the resource as audience and resource", () => {
    const url = new URL(buildAuthorizationUrl({ ...request, scopes: ["a", "b"], resource: "https://mcp.test/mcp" }));
    expect([...url.searchParams]).toEqual([
      ["tenant", "t1"], ["client_id", "client 1"], ["response_type", "code"], ["redirect_uri", "marrowdesk://oauth/callback"],
      ["scope", "a b"], ["state", "st"], ["code_challenge", "ch"], ["code_challenge_method", "S256"],
      ["audience", "https://mcp.test/mcp"], ["resource", "https://mcp.test/mcp"],
    ]);
  });

  it("asks for openid profile without scopes and sends no resource without one", () => {
    const url = new URL(buildAuthorizationUrl({ ...request, scopes: [] }));
    expect(url.searchParams.get("scope")).toBe("openid profile");
    expect(url.searchParams.has("audience") || url.searchParams.has("resource")).toBe(false);
  });
});

describe("token request", () => {
  const base = { code: "c", redirectUri: "http://localhost:3000/auth/callback", codeVerifier: "v", resource: "https://mcp.test/mcp" };
  it.each([
    ["client_secret_basic", { client_id: "id:1", client_secret: "s e/cret", token_endpoint_auth_method: "client_secret_basic" }, `Basic ${btoa("id%3A1:s+e%2Fcret")}`, null],
    ["client_secret_post", { client_id: "id", client_secret: "sec", token_endpoint_auth_method: "client_secret_post" }, undefined, "sec"],
    ["none", { client_id: "id", client_secret: "unused", token_endpoint_auth_method: "none" }, undefined, null],
    // A confidential client whose registration names no method sends the secret in the form.
    ["a secret without a named method (in the form)", { client_id: "id", client_secret: "sec" }, undefined, "sec"],
    ["a typed-in client", { client_id: "id", redirect_uris: ["x"] }, undefined, null],
  ])("authenticates %s as registered", (_, registration, authorization, formSecret) => {
    const { headers, body } = buildTokenRequest({ ...base, registration });
    expect(headers.Authorization).toBe(authorization);
    const form = new URLSearchParams(body);
    expect(form.get("client_secret")).toBe(formSecret);
    expect([...form.keys()]).toEqual(["grant_type", "code", "redirect_uri", "client_id", ...(formSecret ? ["client_secret"] : []), "code_verifier", "resource"]);
    expect(form.get("resource")).toBe("https://mcp.test/mcp");
  });

  it.each([
    // [token_type, refusal or null]
    ["Bearer", null],
    ["bearer", null],
    ["BEARER", null],
    [undefined, null],
    ["DPoP", 'The token endpoint issued a token of type "DPoP", which the studio does not use: it sends only bearer tokens. Nothing was saved.'],
    ["mac", 'The token endpoint issued a token of type "mac", which the studio does not use: it sends only bearer tokens. Nothing was saved.'],
    ["Bearer ", 'The token endpoint issued a token of type "Bearer ", which the studio does not use: it sends only bearer tokens. Nothing was saved.'],
    [7, "The token endpoint issued a token of type 7, which the studio does not use: it sends only bearer tokens. Nothing was saved."],
  ])("a token of type %s is used: %s", (type, refusal) => {
    expect(unusableTokenType({ access_token: "t", ...(type === undefined ? {} : { token_type: type }) })).toBe(refusal);
  });

  it("refuses a client authentication it cannot perform", () => {
    expect(() => buildTokenRequest({ ...base, registration: { client_id: "id", token_endpoint_auth_method: "private_key_jwt" } })).toThrow(
      "Unsupported client authentication method: private_key_jwt",
    );
  });
});

describe("card panels", () => {
  const discovered: OAuthState = {
    authServerUrl: "http://localhost:3005",
    resourceMetadata: null,
    authServerMetadata: { token_endpoint: "http://localhost:3005/token" },
    clientRegistration: null,
    selectedScopes: [],
    currentToken: null,
  };
  it.each([
    [{}, "discover"],
    [{ oauthDiscovery: { port: 3005 } }, null],
    [{ oauthState: discovered }, "client"],
    [{ oauthState: { ...discovered, clientRegistration: { client_id: "id" } } }, "ready"],
  ])("%j shows %s", (auth, panel) => {
    expect(oauthPanel(auth)).toBe(panel);
  });

  it("reset drops the OAuth state and the bearer token and keeps the API key", () => {
    expect(authAfterReset({ jwtToken: "t", apiKey: "k", oauthState: discovered })).toEqual({ apiKey: "k" });
  });
});
