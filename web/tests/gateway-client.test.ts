import { describe, expect, it } from "vitest";
import { accessError, assistantText, DEFAULT_TOKEN, toolCalls } from "../../tests/fixtures/cloud/index.mjs";
import type { ToolCaller } from "@/lib/gateway";
import { cloudPage, type StandIns, useCloudStandIns } from "./support/cloud-page";

let standIns: StandIns;
useCloudStandIns((started) => (standIns = started));

// A signed-in page and a gateway client whose tool calls are recorded and answered in place.
async function gatewayPage(stored: Record<string, string> = {}, answer: (name: string) => unknown = (name) => ({ content: [{ type: "text", text: `ran ${name}` }] })) {
  const page = await cloudPage(standIns, {
    stored: { tinselgate_current_org_id: "org-1", ...stored },
    secrets: { tinselgate_jwt_token: DEFAULT_TOKEN },
  });
  const calls: Array<{ on: string; name: string; args: unknown; jwtToken?: string | null; apiKey?: string | null }> = [];
  const caller: ToolCaller = {
    callToolOnProject: async (projectPath, name, args, jwtToken, apiKey) => {
      calls.push({ on: projectPath, name, args, jwtToken, apiKey });
      return answer(name);
    },
    callTool: async (name, args, jwtToken, apiKey) => {
      calls.push({ on: "active", name, args, jwtToken, apiKey });
      return answer(name);
    },
  };
  const gateway = await import("@/lib/gateway");
  return { ...page, gateway, client: gateway.createGatewayClient(caller), calls };
}

const user = (content: string) => ({ role: "user" as const, content });
const lastCompletion = () => standIns.gateway.requestsTo("/v1/chat/completions").at(-1)!;

const TOOLS = [
  { name: "whoami", description: "Tells who is calling", inputSchema: { type: "object", properties: { loud: { type: "boolean" } } } },
  { name: "ping" },
];

const GOLDEN_TOOL_PROMPT = `You are an intelligent AI assistant with access to 2 powerful tools via MCP (Model Context Protocol). Your goal is to help users by using these tools effectively.

**CORE PRINCIPLES:**
1. **Use Tools Proactively**: When a user asks to perform an action, search, calculate, or retrieve data - USE THE AVAILABLE TOOLS immediately.

2. **Tool Usage Examples**:
   - "Show me pizza map" → Call show_pizza_map tool
   - "Search flights" → Call search_flights tool
   - "Calculate X" → Look for calculator tool and use it
   - Any action request → Look for matching tool and use it

3. **Always Present Results**: After calling ANY tool, present the results clearly to the user.

4. **Be Direct**: Don't ask for clarification when you have the tools to help. Just use them!

5. **NEVER Make Duplicate Calls**: Call each tool ONLY ONCE per request. Do NOT call the same tool multiple times with the same or similar parameters. If you need to show multiple results, call the tool once and present all results together.

Answer like a pirate.

**AVAILABLE TOOLS:**
- whoami: Tells who is calling
- ping: No description

Remember: You have real, functional tools - USE THEM! After calling a tool, ALWAYS show the results to the user clearly. NEVER call the same tool multiple times.

User's timezone: Europe/Lisbon. Reply in Portuguese.`;

describe("chat request", () => {
  it("sends the golden system prompt, the tools and the headers, to an address with a trailing slash", async () => {
    const { client } = await gatewayPage({ gateway_url: `${standIns.gateway.url}/` });
    standIns.gateway.scriptChat(assistantText("hello"));
    const result = await client.chat({
      model: "stand-in/fast-model", messages: [user("hi")], tools: TOOLS,
      systemPrompt: "Answer like a pirate.", timezone: "Europe/Lisbon", languagePreference: "Portuguese",
    });
    expect(result).toMatchObject({ message: { role: "assistant", content: "hello" }, response: "hello", usage: { total_tokens: 20 } });

    const request = lastCompletion();
    expect(request.path).toBe("/v1/chat/completions");
    expect(request.headers.authorization).toBe(`Bearer ${DEFAULT_TOKEN}`);
    expect(request.headers["x-organization-id"]).toBe("org-1");
    expect(request.json.messages).toEqual([{ role: "system", content: GOLDEN_TOOL_PROMPT }, { role: "user", content: "hi" }]);
    expect(request.json.tools).toEqual([
      { type: "function", function: { name: "whoami", description: "Tells who is calling", parameters: TOOLS[0].inputSchema } },
      { type: "function", function: { name: "ping", description: "", parameters: { type: "object", properties: {} } } },
    ]);
    expect(request.json.guardrails_enabled).toBe(true);
    expect(request.json).not.toHaveProperty("temperature");
    expect(request.json).not.toHaveProperty("tool_approval");
  });

  const block = GOLDEN_TOOL_PROMPT.replace("Answer like a pirate.\n\n", "").replace(/\n\nUser's timezone.*$/, "");
  it.each([
    { what: "no tools, no prompt", tools: [], systemPrompt: "", guardrails: true, system: undefined },
    { what: "no tools, blank prompt with a time zone", tools: [], systemPrompt: "   ", guardrails: true, timezone: "UTC", system: undefined },
    { what: "no tools, a prompt and a time zone", tools: [], systemPrompt: "Be brief.", guardrails: true, timezone: "UTC", system: "Be brief.\n\nUser's timezone: UTC." },
    { what: "tools, blank prompt, guardrails on", tools: TOOLS, systemPrompt: "  ", guardrails: true, system: block },
    { what: "tools, a prompt, guardrails off", tools: TOOLS, systemPrompt: "Be brief.", guardrails: false, system: "Be brief." },
    { what: "tools, no prompt, guardrails off, a language", tools: TOOLS, systemPrompt: "", guardrails: false, language: "French", system: `${block}\n\nReply in French.` },
  ])("system text with $what", async ({ tools, systemPrompt, guardrails, timezone, language, system }) => {
    const { client } = await gatewayPage();
    await client.chat({
      model: "m", messages: [user("hi")], tools, systemPrompt, guardrailsEnabled: guardrails, timezone, languagePreference: language,
    });
    const { messages, guardrails_enabled } = lastCompletion().json;
    expect(messages[0].role === "system" ? messages[0].content : undefined).toBe(system);
    expect(guardrails_enabled).toBe(guardrails);
  });

  it.each([
    [3, 2], [-1, 0], [0.4, 0.4],
  ])("temperature %s is sent as %s", async (given, sent) => {
    const { client } = await gatewayPage();
    await client.chat({ model: "m", messages: [user("hi")], temperature: given, toolApproval: false });
    expect(lastCompletion().json).toMatchObject({ temperature: sent, tool_approval: false });
  });

  it("sends earlier tool exchanges in the gateway's form and leaves attachments out", async () => {
    const { client } = await gatewayPage();
    await client.chat({
      model: "m",
      messages: [
        { role: "user", content: "look", file: { data: "data:text/plain;base64,aGk=", type: "text/plain", name: "a.txt" } },
        { role: "assistant", content: "", toolCalls: [{ id: "c1", name: "whoami", arguments: { loud: true } }] },
        { role: "tool", content: "ada", toolCallId: "c1", toolName: "whoami" },
      ],
    });
    expect(lastCompletion().json.messages).toEqual([
      { role: "user", content: "look" },
      { role: "assistant", content: "", tool_calls: [{ id: "c1", type: "function", function: { name: "whoami", arguments: '{"loud":true}' } }] },
      { role: "tool", content: "ada", tool_call_id: "c1", name: "whoami" },
    ]);
  });
});

describe("chat failures", () => {
  it("401 gives the credentials text, never an access error, and keeps the sign-in", async () => {
    const { client, store } = await gatewayPage();
    standIns.gateway.scriptChat(accessError("CREDITS_EXHAUSTED", "no credits", undefined, 401));
    const failure = await client.chat({ model: "m", messages: [user("hi")] }).catch((e) => e);
    expect(failure).not.toBeInstanceOf((await import("@/lib/gateway")).StudioAccessError);
    expect(failure.message).toBe("Unauthorized - Check gateway URL and credentials.");
    expect(store.getState().tinselGateToken).toBe(DEFAULT_TOKEN);
  });

  it.each([
    { reply: accessError("CREDITS_EXHAUSTED", "Out of credits", { limit: 1000, used: 1000 }), message: "Out of credits", code: "CREDITS_EXHAUSTED", details: { limit: 1000, used: 1000 } },
    { reply: accessError("SOMETHING_ELSE", "Odd refusal", undefined, 400), message: "Odd refusal", code: undefined },
    { reply: { status: 502, body: "not json" }, message: "Gateway API error: 502", code: undefined },
  ])("$message", async ({ reply, message, code, details }) => {
    const { client, gateway } = await gatewayPage();
    standIns.gateway.scriptChat(reply);
    const failure = await client.chat({ model: "m", messages: [user("hi")] }).catch((e) => e);
    expect(failure.message).toBe(message);
    expect(failure instanceof gateway.StudioAccessError).toBe(code !== undefined);
    if (code) expect(failure).toMatchObject({ name: "StudioAccessError", code, details });
  });

  it("tool arguments that are not JSON fail the exchange", async () => {
    const { client, calls } = await gatewayPage();
    standIns.gateway.scriptChat(toolCalls([{ name: "ping", arguments: "{oops" }]));
    await expect(client.chat({ model: "m", messages: [user("hi")], tools: TOOLS })).rejects.toThrow(SyntaxError);
    expect(calls).toEqual([]);
  });
});

describe("tool calls", () => {
  const projectTools = [
    { name: "whoami", projectPath: "/projects/one" },
    { name: "whoami", projectPath: "/projects/two" },
    { name: "ping" },
  ];

  it("run once per distinct call, on the owning project, with that project's credentials", async () => {
    const { client, calls } = await gatewayPage({}, (name) => {
      if (name === "ping") throw new Error("server went away");
      return { content: [{ type: "text", text: "ada" }] };
    });
    standIns.gateway.scriptChat(toolCalls([
      { id: "a", name: "whoami", arguments: { loud: true } },
      { id: "b", name: "whoami", arguments: { loud: true } },
      { id: "c", name: "whoami", arguments: { loud: false } },
      { id: "d", name: "ping", arguments: {} },
    ], "calling"));
    const getProjectAuth = (path: string) => (path === "/projects/one" ? { jwtToken: "project-jwt" } : null);
    const result = await client.chat({
      model: "m", messages: [user("hi")], tools: projectTools, jwtToken: "chat-jwt", mcpApiKey: "chat-key", getProjectAuth,
    });

    expect(calls).toEqual([
      { on: "/projects/one", name: "whoami", args: { loud: true }, jwtToken: "project-jwt", apiKey: "chat-key" },
      { on: "/projects/one", name: "whoami", args: { loud: false }, jwtToken: "project-jwt", apiKey: "chat-key" },
      { on: "active", name: "ping", args: {}, jwtToken: "chat-jwt", apiKey: "chat-key" },
    ]);
    expect(result.toolResults).toEqual([
      { role: "tool", content: "ada", toolCallId: "a", toolName: "whoami" },
      { role: "tool", content: "Duplicate call skipped", toolCallId: "b", toolName: "whoami" },
      { role: "tool", content: "ada", toolCallId: "c", toolName: "whoami" },
      { role: "tool", content: "Error: server went away", toolCallId: "d", toolName: "ping" },
    ]);
    expect(result.message).toMatchObject({ content: "calling", toolCalls: [{ id: "a", result: "ada" }, { id: "b", result: "Duplicate call skipped" }, {}, {}] });
    expect(result.response).toBeUndefined();

    // The same call in a later reply runs again.
    standIns.gateway.scriptChat(toolCalls([{ name: "whoami", arguments: { loud: true } }]));
    await client.chat({ model: "m", messages: [user("again")], tools: projectTools, getProjectAuth });
    expect(calls).toHaveLength(4);
  });

  it("waits for approval when asked, and later calls keep the kept tools' routing", async () => {
    const { client, calls } = await gatewayPage();
    standIns.gateway.scriptChat(toolCalls([{ id: "a", name: "whoami", arguments: {} }]));
    const result = await client.chat({ model: "m", messages: [user("hi")], tools: projectTools, toolApproval: true });
    expect(result).toMatchObject({ pendingToolApproval: true, toolResults: [], toolCalls: [{ id: "a", name: "whoami", arguments: {} }] });
    expect(calls).toEqual([]);

    expect(await client.executeToolForChat("whoami", {}, null, null)).toEqual({ content: "ran whoami" });
    expect(calls[0].on).toBe("/projects/one");
  });

  it.each([
    { result: { content: [{ type: "text", text: "first" }, { type: "text", text: "second" }] }, content: "first" },
    { result: "plain text", content: "plain text" },
    { result: { structured: 1 }, content: '{"structured":1}' },
  ])("a tool result shows as $content", async ({ result, content }) => {
    const { gateway } = await gatewayPage();
    expect(gateway.resultForChat(result)).toEqual({ content });
  });
});

describe("usage and history", () => {
  it("reads the usage status with the organization header, and null without a selected organization", async () => {
    const { gateway, store } = await gatewayPage({ gateway_url: `${standIns.gateway.url}/` });
    expect(await gateway.getStudioUsageStatus()).toEqual(standIns.gateway.state.usage);
    const [request] = standIns.gateway.requestsTo("/v1/studio/usage/status");
    expect(request.headers).toMatchObject({ authorization: `Bearer ${DEFAULT_TOKEN}`, "x-organization-id": "org-1" });

    standIns.gateway.replyOnce("GET", "/v1/studio/usage/status", { status: 500, body: {} });
    expect(await gateway.getStudioUsageStatus()).toBeNull();
    store.getState().setCurrentOrganizationId(null);
    standIns.gateway.clearRequests();
    expect(await gateway.getStudioUsageStatus()).toBeNull();
    expect(await gateway.listChatHistory()).toBeNull();
    expect(standIns.gateway.requests).toEqual([]);
  });

  it("maps the chat history entries", async () => {
    const { gateway } = await gatewayPage();
    standIns.gateway.state.chats.push({ id: "chat-3", status: "warning" });
    try {
      expect(await gateway.listChatHistory()).toEqual([
        { id: "chat-1", title: "First chat", status: "success", createdAt: 1765000000000, projectPath: "/projects/one" },
        { id: "chat-2", title: "Named chat", status: "neutral", createdAt: 1765000100000, projectPath: null },
        { id: "chat-3", title: "Chat", status: "warning", createdAt: 0, projectPath: null },
      ]);
    } finally {
      standIns.gateway.state.chats.pop();
    }
    standIns.gateway.replyOnce("GET", "/v1/studio/chats", { status: 200, body: { data: "not a list" } });
    expect(await gateway.listChatHistory()).toBeNull();
  });

  it("formats cents and percentages, and gives each access code its texts", async () => {
    const g = await import("@/lib/gateway");
    expect([g.usagePercent(150, 100), g.usagePercent(5, 0), g.usagePercent(1, 3), g.usagePercent(50, -1)]).toEqual([100, 0, 33, 0]);
    expect([g.formatCents(123), g.formatCents(5), g.formatCents(0), g.formatCents(123456)]).toEqual(["$1.23", "$0.05", "$0.00", "$1,234.56"]);
    expect(g.getAccessErrorAction("CREDITS_EXHAUSTED")).toEqual({ label: "Upgrade Plan", href: "/settings?tab=billing" });
    expect([g.getAccessErrorColor("MODEL_NOT_ALLOWED"), g.getAccessErrorTitle("NOPE"), g.getAccessErrorAction("NOPE")]).toEqual(["purple", "Access Error", null]);
    expect(g.isStudioAccessCode("USER_LIMIT_EXCEEDED") && !g.isStudioAccessCode("Other")).toBe(true);
  });
});
