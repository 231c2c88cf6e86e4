import { readFileSync } from "node:fs";
import path from "node:path";
import { beforeEach, describe, expect, it } from "vitest";
import { CHAT_TABS_KEY, useChatTabStore } from "@/lib/chat";
import type { ChatMessage } from "@/lib/gateway";
import { isCredentialName, redactSecrets, REDACTED } from "@/lib/redaction";
import { TASKS_STORAGE_NAME, useTaskStore } from "@/lib/tasks";
import { useTestCaseStore, type RunMessage } from "@/lib/test-cases";

// The one redaction of saved records: credential names in any case and spelling, at any depth,
// credentials written into texts and the JSON they hold, and nothing else; and the records that
// are saved all go through it.

describe("credential names", () => {
  it.each([
    "Authorization", "authorization", "Proxy-Authorization", "password", "PASSWORD", "userPassword", "db_password",
    "passwd", "secret", "clientSecret", "client_secret", "clientsecret", "CLIENT-SECRET", "webhookSecret", "token",
    "githubToken", "access_token", "accessToken", "AccessToken", "accesstoken", "refresh-token", "refreshtoken",
    "id_token", "idToken", "idtoken", "apiKey", "api_key", "api-key", "apikey", "APIKey", "API_KEY", "X-API-Key",
    "x-api-key", "cookie", "Set-Cookie", "session", "sessionId", "session_id", "Mcp-Session-Id", "jwt", "jwtToken",
    "privateKey", "private_key", "credentials", "secret_key", "secretKey", "pwd", "PWD", "x-auth", "X-Auth",
  ])("%s is one", (name) => expect(isCredentialName(name)).toBe(true));

  it.each([
    "tokenCount", "maxTokens", "max_tokens", "usedTokens", "tokens", "secretName", "passwordHint", "sessionCount",
    "key", "keyboard", "monkey", "note", "author", "authorName", "auth", "cookieConsent", "taskId", "toolCallId", "",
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
    ["JSON after a command", 'echo {"password": "p-1", "user": "ann"}', `echo {"password": "${REDACTED}", "user": "ann"}`],
    ["JSON between words", 'got [{"api_key":"k-1"}] and {"pwd":"p-2"} back', `got [{"api_key":"${REDACTED}"}] and {"pwd":"${REDACTED}"} back`],
    ["JSON inside brackets that are not", '(see [1, {"token":"t-1"} and [', `(see [1, {"token":"${REDACTED}"} and [`],
    ["JSON with nothing to hide", 'echo { "user": "ann" } [1, 2]', 'echo { "user": "ann" } [1, 2]'],
    ["a password in a URL", "db at postgres://ann:pass@host/db", `db at postgres://ann:${REDACTED}@host/db`],
    ["a URL password holding @", "DB=postgres://ann:p@ss@host/db", `DB=postgres://ann:${REDACTED}@host/db`],
    ["URLs without one", "https://ann@host/x and http://host:8080/y?a=b", "https://ann@host/x and http://host:8080/y?a=b"],
    ["credential pairs", "login password=hunter2 then ?token=abc&page=2", `login password=${REDACTED} then ?token=${REDACTED}&page=2`],
    ["pairs inside another pair's value", "url=https://h/x?token=abc&page=2 cmd='db --password=p1 -u ann'", `url=https://h/x?token=${REDACTED}&page=2 cmd='db --password=${REDACTED} -u ann'`],
    ["quoted pair values", `secret_key="a b" pwd='c d' x-auth = e`, `secret_key=${REDACTED} pwd=${REDACTED} x-auth = ${REDACTED}`],
    ["pairs that are no credentials", "tokens=5 max_tokens=10 author=ann password=", "tokens=5 max_tokens=10 author=ann password="],
  ])("a text with %s", (_, text, saved) => {
    expect(redactSecrets({ note: text })).toEqual({ note: saved });
  });

  // The shapes that are no whole JSON value (header texts, cut and partial objects, a control
  // character, nesting past any reader's depth, names written with escapes), as the backend's
  // printed lines read them too (tests/unit/util/redaction_test.cpp runs the same table).
  const anyText: Array<{ name: string; text: string; printed: string }> = JSON.parse(
    readFileSync(path.resolve(__dirname, "../../tests/fixtures/redaction/cases.json"), "utf8"),
  );
  it.each(anyText)("any text: $name", ({ text, printed }) => {
    expect(redactSecrets({ note: text })).toEqual({ note: printed });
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

describe("the saved records", () => {
  // A result text and values as a hostile server may answer them: each secret is one the saved
  // copies used to keep.
  const secrets = ["pw-1", "pw-2", "pw-3", "tk-4", "sk-5", "pwd-6", "xa-7", "pk-8", "cr-9", "tk-10", "pw-11", "12x"];
  const resultText = 'echo {"password": "pw-1"} via postgres://ann:pw-2@db/shop with password=pw-3 token=tk-4; ' +
    "DB_URL=https://db/shop?token=tk-10 run='psql --password=pw-11' at mysql://ann:q@12x@db/shop";
  const resultValue = { secret_key: "sk-5", pwd: "pwd-6", "x-auth": "xa-7", private_key: "pk-8", credentials: ["cr-9"] };

  beforeEach(() => {
    localStorage.clear();
    useTaskStore.setState({ tasksByProject: {} });
    useTestCaseStore.setState({ testCases: [], runHistory: [], selectedTestCaseId: null, storageKey: null, currentProjectId: null, saveError: null });
  });

  const expectNoSecret = (name: string, text: string | null) => {
    expect(text, name).not.toBeNull();
    for (const secret of secrets) expect(text, `${name} keeps ${secret}`).not.toContain(secret);
  };

  const result = { content: [{ type: "text", text: resultText }], structuredContent: resultValue };
  const toolCalls = [{ id: "c1", name: "echo", arguments: resultValue, result }];

  // Each store saves the hostile values through its own actions; `saved` reads what it stored and
  // `kept` what it holds in memory, which stays whole.
  const stores: Array<{ name: string; save: () => Promise<void> | void; saved: () => Array<string | null>; kept: () => unknown; whole: unknown }> = [
    {
      name: "tasks",
      save: () => useTaskStore.getState().addTask({
        taskId: "t1", toolName: "echo", toolArguments: resultValue, status: "completed", createdAt: "2026-01-01T00:00:00.000Z", result,
      }),
      saved: () => [localStorage.getItem(TASKS_STORAGE_NAME)],
      kept: () => useTaskStore.getState().getTask("t1", undefined)?.result,
      whole: result,
    },
    {
      name: "chat tabs",
      save: () => {
        const chat = useChatTabStore.getState();
        chat.createTab(null);
        chat.addMessage({ role: "assistant", content: "", toolCalls } as ChatMessage);
        chat.addMessage({ role: "tool", content: resultText, toolCallId: "c1" } as ChatMessage);
      },
      saved: () => [localStorage.getItem(CHAT_TABS_KEY)],
      kept: () => useChatTabStore.getState().getActiveMessages()[1].content,
      whole: resultText,
    },
    {
      name: "test-case runs and history",
      save: async () => {
        const cases = useTestCaseStore.getState();
        cases.setCurrentProject("shop");
        const id = cases.addTestCase({ title: "echo", scenario: "", userPrompt: "echo", expectedToolCalls: [], expectedOutput: "" });
        const messages: RunMessage[] = [
          { role: "assistant", content: "", toolCalls },
          { role: "tool", content: resultText, toolCallId: "c1", toolName: "echo" },
        ];
        cases.recordTestRun({ testCaseId: id, status: "failed", duration: 1, model: "m", messages, toolCallsMatched: false, timestamp: "t", errorMessage: resultText });
        await Promise.resolve();
      },
      saved: () => [localStorage.getItem("marrowdesk_test_cases_shop"), localStorage.getItem("marrowdesk_test_run_history_shop")],
      kept: () => useTestCaseStore.getState().runHistory[0].messages[1].content,
      whole: resultText,
    },
  ];

  it.each(stores)("of $name hold none of the secrets, and memory keeps them", async ({ name, save, saved, kept, whole }) => {
    await save();
    for (const text of saved()) expectNoSecret(name, text);
    expect(kept()).toEqual(whole);
  });
});
