import { describe, expect, it } from "vitest";
import { isCredentialName, redactSecrets, REDACTED } from "@/lib/redaction";

// The one redaction of saved records: credential names in any case and spelling, at any depth,
// credentials written into texts, and nothing else.

describe("credential names", () => {
  it.each([
    "Authorization", "authorization", "Proxy-Authorization", "password", "PASSWORD", "userPassword", "db_password",
    "passwd", "secret", "clientSecret", "client_secret", "clientsecret", "CLIENT-SECRET", "webhookSecret", "token",
    "githubToken", "access_token", "accessToken", "AccessToken", "accesstoken", "refresh-token", "refreshtoken",
    "id_token", "idToken", "idtoken", "apiKey", "api_key", "api-key", "apikey", "APIKey", "API_KEY", "X-API-Key",
    "x-api-key", "cookie", "Set-Cookie", "session", "sessionId", "session_id", "Mcp-Session-Id", "jwt", "jwtToken",
    "privateKey", "credentials",
  ])("%s is one", (name) => expect(isCredentialName(name)).toBe(true));

  it.each([
    "tokenCount", "maxTokens", "max_tokens", "usedTokens", "tokens", "secretName", "passwordHint", "sessionCount",
    "key", "keyboard", "monkey", "note", "author", "authorName", "cookieConsent", "taskId", "toolCallId", "",
  ])("%s is not", (name) => expect(isCredentialName(name)).toBe(false));
});

describe("redacting a value", () => {
  it("replaces credential members at any depth, in lists too, and keeps the rest", () => {
    const value = {
      user: "ann",
      Authorization: "Bearer sk-live-51Hx",
      nested: { deeper: [{ APIKEY: "k-1", count: 2 }, { credentials: { user: "ann", pass: "p-2" } }] },
      auth: { type: "bearer", Token: 12345 },
      hasPassword: true,
      password: "",
      refresh_token: null,
    };
    expect(redactSecrets(value)).toEqual({
      user: "ann",
      Authorization: REDACTED,
      nested: { deeper: [{ APIKEY: REDACTED, count: 2 }, { credentials: REDACTED }] },
      auth: { type: "bearer", Token: REDACTED },
      hasPassword: true,
      password: "",
      refresh_token: null,
    });
    expect(value.Authorization).toBe("Bearer sk-live-51Hx");
    expect(value.nested.deeper[0].APIKEY).toBe("k-1");
  });

  it.each([
    ["a bearer credential", "call with Bearer sk-live-51HxQ2", `call with Bearer ${REDACTED}`],
    ["any case", "authorization: bearer eyJhbGciOi.eyJzdWIi.sig", `authorization: bearer ${REDACTED}`],
    ["a basic credential", "Basic dXNlcjpwYXNz", `Basic ${REDACTED}`],
    ["a padded basic credential", "use Basic YW5uOnMzY3JldA== here", `use Basic ${REDACTED} here`],
    ["two in one text", "Bearer abc.def and Basic dXNlcjpwYXNz", `Bearer ${REDACTED} and Basic ${REDACTED}`],
    ["a long letter-only token", "Bearer abcdefghijklmnopqrst", `Bearer ${REDACTED}`],
    ["words after the schemes", "Basic usage: send a Bearer token", "Basic usage: send a Bearer token"],
    ["a bearer in prose", "the bearer of this note", "the bearer of this note"],
    ["an already redacted text", `Bearer ${REDACTED}`, `Bearer ${REDACTED}`],
  ])("a text with %s", (_, text, saved) => {
    expect(redactSecrets({ note: text })).toEqual({ note: saved });
  });

  it("redacts JSON held in texts as JSON, and leaves a JSON text with nothing to hide as written", () => {
    const secret = JSON.stringify({ data: { session: "s-1", user: "ann" } });
    expect(JSON.parse(redactSecrets(secret))).toEqual({ data: { session: REDACTED, user: "ann" } });
    const plain = '{ "user": "ann",\n  "count": 3 }';
    expect(redactSecrets(plain)).toBe(plain);
    expect(redactSecrets("{not json, Bearer sk-1234}")).toBe(`{not json, Bearer ${REDACTED}}`);
  });

  it("answers the same object when there is nothing to redact, and a copy otherwise", () => {
    const clean = { a: [1, { b: "text" }], c: null };
    expect(redactSecrets(clean)).toBe(clean);
    const dirty = { a: [1, { b: "text" }], c: { token: "t-1" } };
    const saved = redactSecrets(dirty);
    expect(saved).not.toBe(dirty);
    expect(saved.a).toBe(dirty.a);
  });
});
