import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FALLBACK_MODELS, getAllowedModels } from "@/lib/stores";
import { installShell } from "./support/fake-shell";
import { browserStorageText, credentialStore } from "./support/store-support";


async function page(kept: Record<string, string> = {}) {
  installShell(credentialStore(kept));
  vi.resetModules();
  const secrets = await import("@/lib/bridge/secrets");
  await secrets.loadSecrets();
  const { useStudioStore } = await import("@/lib/stores");
  useStudioStore.getState().hydrate();
  return { store: useStudioStore, kept };
}

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  localStorage.clear();
  sessionStorage.clear();
});
afterEach(() => {
  delete window.__MARROWDESK__;
});

describe("studio store hydration", () => {
  it.each([
    { stored: { chat_temperature: "5" }, field: "chatTemperature", value: 2 },
    { stored: { chat_temperature: "" }, field: "chatTemperature", value: 0.7 },
    { stored: { chat_temperature: "-3" }, field: "chatTemperature", value: 0 },
    { stored: { chat_temperature: "warm" }, field: "chatTemperature", value: 0.7 },
    { stored: { chat_temperature: "1.25" }, field: "chatTemperature", value: 1.25 },
    { stored: { chat_guardrails_enabled: "no" }, field: "guardrailsEnabled", value: true },
    { stored: { chat_guardrails_enabled: "false" }, field: "guardrailsEnabled", value: false },
    { stored: { chat_render_ui_widgets: "false" }, field: "renderUiWidgets", value: false },
    { stored: { chat_tool_approval: "yes" }, field: "chatToolApproval", value: false },
    { stored: { chat_tool_approval: "true" }, field: "chatToolApproval", value: true },
    { stored: { chat_strict_mode: "loose" }, field: "strictMode", value: "strict" },
    { stored: { chat_strict_mode: "permissive" }, field: "strictMode", value: "permissive" },
    { stored: { chat_cursor_input_mode: "touch" }, field: "cursorCapabilities", value: { hover: false, touch: true } },
    { stored: { chat_cursor_hover: "false", chat_cursor_touch: "true", chat_cursor_input_mode: "mouse" }, field: "cursorCapabilities", value: { hover: false, touch: true } },
    { stored: { chat_cursor_hover: "false" }, field: "cursorCapabilities", value: { hover: true, touch: false } },
    { stored: { quellwork_models: "[]" }, field: "models", value: FALLBACK_MODELS },
    { stored: { quellwork_models: "{bad" }, field: "models", value: FALLBACK_MODELS },
    { stored: { quellwork_models_timestamp: "0" }, field: "modelsLastFetched", value: null },
    { stored: { quellwork_models_timestamp: "1700000000000" }, field: "modelsLastFetched", value: 1700000000000 },
    { stored: { gateway_url: "http://127.0.0.1:9" }, field: "gatewayUrl", value: "http://127.0.0.1:9" },
    { stored: { tinselgate_user: "{bad" }, field: "tinselGateUser", value: null },
  ])("$field from $stored", async ({ stored, field, value }) => {
    for (const [key, text] of Object.entries(stored)) localStorage.setItem(key, text);
    const { store } = await page();
    expect(store.getState()[field as keyof ReturnType<typeof store.getState>]).toEqual(value);
    expect(store.getState().isHydrated).toBe(true);
  });

  it("reads secrets from the credential store and ignores an unreadable OAuth state", async () => {
    const { store } = await page({ mcp_jwt_token: "jwt", tinselgate_jwt_token: "cloud", mcp_oauth_state: "{bad" });
    expect(store.getState().jwtToken).toBe("jwt");
    expect(store.getState().tinselGateToken).toBe("cloud");
    expect(store.getState().oauthState.selectedScopes).toEqual([]);
    expect(console.warn).toHaveBeenCalledWith("Failed to parse oauth state from localStorage");
  });
});

describe("studio store setters", () => {
  const SECRET = "s3cr3t-value";
  const setters: Array<[string, (s: any) => void]> = [
    ["setGatewayApiKey", (s) => s.setGatewayApiKey(SECRET)],
    ["setJwtToken", (s) => s.setJwtToken(SECRET)],
    ["setApiKey", (s) => s.setApiKey(SECRET)],
    ["setElevenLabsApiKey", (s) => s.setElevenLabsApiKey(SECRET)],
    ["setOAuthState", (s) => s.setOAuthState({ currentToken: { access_token: SECRET }, authServerUrl: "https://a" })],
    // The cloud's user record is saved, and its organizations may carry a credential.
    ["setTinselgateAuth", (s) => s.setTinselgateAuth(SECRET, { id: "u", email: "e@x", organizations: [{ id: "o", name: "Org", apiKey: SECRET }] }, `${SECRET}-refresh`)],
    ["setCurrentModel", (s) => s.setCurrentModel("openai/gpt-4o")],
    ["setGuardrailsEnabled", (s) => s.setGuardrailsEnabled(false)],
    ["setRenderUiWidgets", (s) => s.setRenderUiWidgets(false)],
    ["setRenderTextResponse", (s) => s.setRenderTextResponse(false)],
    ["setStrictMode", (s) => s.setStrictMode("permissive")],
    ["setCursorCapabilities", (s) => s.setCursorCapabilities({ touch: true })],
    ["setChatTimezone", (s) => s.setChatTimezone("Europe/Berlin")],
    ["setChatSystemPrompt", (s) => s.setChatSystemPrompt("Be brief.")],
    ["setChatTemperature", (s) => s.setChatTemperature(3)],
    ["setChatToolApproval", (s) => s.setChatToolApproval(true)],
    ["setGatewayUrl", (s) => s.setGatewayUrl("http://127.0.0.1:9")],
    ["setTinselgateApiUrl", (s) => s.setTinselgateApiUrl("http://127.0.0.1:9/api/v1")],
    ["setTinselgateAuthUrl", (s) => s.setTinselgateAuthUrl("http://127.0.0.1:9/studio/auth/login")],
    ["setCurrentOrganizationId", (s) => s.setCurrentOrganizationId("org1")],
    ["clearTinselgateAuth", (s) => s.clearTinselgateAuth()],
  ];

  it("persists every setter at once and never puts a secret into browser storage", async () => {
    const { store, kept } = await page();
    for (const [name, run] of setters) {
      run(store.getState());
      expect(browserStorageText(), name).not.toContain(SECRET);
    }
    await vi.waitFor(() => expect(kept.mcp_jwt_token).toBe(SECRET));
    expect(JSON.parse(kept.mcp_oauth_state).currentToken).toEqual({ access_token: SECRET });
    expect(kept.tinselgate_jwt_token).toBeUndefined();

    // A fresh page hydrates what the setters wrote.
    const next = (await page(kept)).store.getState();
    expect(next).toMatchObject({
      gatewayApiKey: SECRET, jwtToken: SECRET, apiKey: SECRET, elevenLabsApiKey: SECRET,
      currentModel: "openai/gpt-4o", guardrailsEnabled: false, strictMode: "permissive",
      cursorCapabilities: { hover: true, touch: true }, chatTemperature: 2, chatToolApproval: true,
      chatTimezone: "Europe/Berlin", chatSystemPrompt: "Be brief.", currentOrganizationId: "org1",
      tinselGateToken: null, tinselGateUser: null,
    });
    expect(next.oauthState.authServerUrl).toBe("https://a");
  });

  it("removes a secret key for an empty value and an organization key for null", async () => {
    const { store, kept } = await page({ mcp_api_key: "k" });
    store.getState().setApiKey("");
    expect(store.getState().apiKey).toBeNull();
    await vi.waitFor(() => expect(kept.mcp_api_key).toBeUndefined());
    store.getState().setCurrentOrganizationId("o");
    store.getState().setCurrentOrganizationId(null);
    expect(localStorage.getItem("tinselgate_current_org_id")).toBeNull();
  });

  it("keeps the newest ten ping results", async () => {
    const { store } = await page();
    for (let n = 1; n <= 11; n++) store.getState().addPingResult({ n });
    expect(store.getState().pingHistory.map((p) => p.n)).toEqual([11, 10, 9, 8, 7, 6, 5, 4, 3, 2]);
  });
});

describe("model catalogue", () => {
  let server: Server;
  let reply: { status: number; body: unknown };
  let requests: Array<{ url?: string; authorization?: string }>;

  beforeEach(async () => {
    requests = [];
    server = createServer((req, res) => {
      requests.push({ url: req.url, authorization: req.headers.authorization });
      res.writeHead(reply.status, { "content-type": "application/json" });
      res.end(JSON.stringify(reply.body));
    });
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  });
  afterEach(() => new Promise<void>((resolve) => server.close(() => resolve())));

  const gateway = () => `http://127.0.0.1:${(server.address() as AddressInfo).port}/`;

  it("caches a fetched list, and keeps the catalogue for an empty list or a failure", async () => {
    const { store } = await page();
    store.getState().setGatewayUrl(gateway());

    reply = { status: 200, body: { models: [] } };
    await store.getState().fetchModels();
    expect(store.getState().models).toEqual(FALLBACK_MODELS);
    expect(localStorage.getItem("quellwork_models")).toBeNull();

    reply = { status: 500, body: {} };
    await store.getState().fetchModels();
    expect(store.getState().models).toEqual(FALLBACK_MODELS);
    expect(store.getState().modelsLoading).toBe(false);

    const models = [{ id: "x/y", name: "Y", provider: "X", description: "d", isFree: true }];
    reply = { status: 200, body: { models } };
    await store.getState().fetchModels();
    expect(store.getState().models).toEqual(models);
    expect(JSON.parse(localStorage.getItem("quellwork_models")!)).toEqual(models);
    expect(Number(localStorage.getItem("quellwork_models_timestamp"))).toBe(store.getState().modelsLastFetched);
    expect(requests.every((r) => r.url === "/v1/models/openrouter/studio" && !r.authorization)).toBe(true);
  });

  it("runs one fetch at a time", async () => {
    const { store } = await page();
    store.getState().setGatewayUrl(gateway());
    reply = { status: 200, body: { models: [] } };
    await Promise.all([store.getState().fetchModels(), store.getState().fetchModels()]);
    expect(requests).toHaveLength(1);
  });

  it.each([
    { status: null, ids: FALLBACK_MODELS.map((m) => m.id) },
    { status: { allModelsEnabled: true, allowedModels: [] }, ids: FALLBACK_MODELS.map((m) => m.id) },
    { status: { allModelsEnabled: false, allowedModels: ["anthropic/"] }, ids: ["anthropic/claude-sonnet-4", "anthropic/claude-3.5-sonnet"] },
    { status: { allModelsEnabled: false, allowedModels: ["openai/gpt-4o", ""] }, ids: ["openai/gpt-4o", "openai/gpt-4o-mini"] },
    { status: { allModelsEnabled: false, allowedModels: [] }, ids: [] },
    { status: { allModelsEnabled: false }, ids: [] },
  ])("allowed models for $status", ({ status, ids }) => {
    expect(getAllowedModels(FALLBACK_MODELS, status).map((m) => m.id)).toEqual(ids);
  });
});
