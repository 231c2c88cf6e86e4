import path from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import {
  accessError, assistantText, DEFAULT_TOKEN, startGateway, toolCalls, type Gateway, type RecordedRequest,
} from "../../tests/fixtures/cloud/index.mjs";
import { getToolOutputTemplate } from "@/lib/widgets";
import { StudioApi } from "@/lib/api";
import {
  answerToolApproval, createChatLogic, MAX_CHAT_TOKENS, useChatScreenStore, useChatTabStore, WIDGET_TOOL_CALL_EVENT,
  type ChatDependencies,
} from "@/lib/chat";
import { createGatewayClient, type ChatMessage, type ChatTool } from "@/lib/gateway";
import { useOpsFlowStore } from "@/lib/ops-flow";
import { useProjectTabStore, useStudioStore, type ProjectRecord } from "@/lib/stores";
import { installBackendShell, SOURCE_DIR, type BackendShell } from "./support/backend-shell";
import { scaled } from "./support/time-scale";

// Whole chat turns: the gateway stand-in scripts the model, the windowless backend runs the tools
// on the fixture framework project and the reference server.

const FIXTURE_PROJECT = path.join(SOURCE_DIR, "tests/fixtures/framework_project");
const REFERENCE_SERVER = path.join(SOURCE_DIR, "tests/fixtures/npm/node_modules/@modelcontextprotocol/server-everything/dist/index.js");
const REFERENCE_KEY = "stdio://everything";
const CAPTURED_TOKEN = "captured-login-token-4711";

let backend: BackendShell;
let gateway: Gateway;
const api = new StudioApi();
const deps: ChatDependencies = { gateway: createGatewayClient(api), api, toolOutputTemplate: getToolOutputTemplate };
const chat = createChatLogic(deps);

const completions = () => gateway.requestsTo("/v1/chat/completions");
const lastRequest = (): RecordedRequest => completions().at(-1)!;
const messages = () => useChatTabStore.getState().getActiveMessages();
const trace = () => useOpsFlowStore.getState().currentSession!;
const nodeTypes = () => trace().nodes.map((n) => n.type);

function projectRecord(folder: string, name: string): ProjectRecord {
  return { name, path: folder, hasWidgets: false, widgetsPort: 0, mcpServerPath: folder, lastConnected: "" };
}

// Project tabs for both servers, and a chat tab with the conversation's tools loaded.
async function openConversation(projectPath: string | null, auth: Record<string, string> = {}) {
  const projects = useProjectTabStore.getState();
  const fixtureTab = projects.addTab(projectRecord(FIXTURE_PROJECT, "framework_project"));
  projects.updateTabAuth(fixtureTab, auth);
  const referenceTab = projects.addTab(projectRecord(REFERENCE_KEY, "everything"));
  useChatTabStore.getState().createTab(projectPath);
  await chat.loadConversationItems();
  return { fixtureTab, referenceTab };
}

const toolNamesOf = (request: RecordedRequest) => (request.json.tools ?? []).map((t: { function: { name: string } }) => t.function.name);
const wireMessages = (request: RecordedRequest) => request.json.messages as Array<Record<string, unknown>>;

beforeAll(async () => {
  for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
  gateway = await startGateway({ isAuthorized: (token) => token === DEFAULT_TOKEN });
  backend = installBackendShell();
  await api.connectToProject(FIXTURE_PROJECT);
  await api.connectToStdioServer("everything", "node", [REFERENCE_SERVER], { access_token: CAPTURED_TOKEN }, REFERENCE_KEY);
}, scaled(120_000));

afterAll(async () => {
  await api.disconnectAll();
  await backend?.stop();
  await gateway?.close();
}, scaled(30_000));

beforeEach(() => {
  for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
  localStorage.clear();
  gateway.clearRequests();
  useStudioStore.setState({
    gatewayUrl: gateway.url, tinselGateToken: DEFAULT_TOKEN, currentOrganizationId: "org-1", currentModel: "stand-in/fast-model",
    chatMessages: [], tools: [], jwtToken: null, apiKey: null, chatToolApproval: false, studioAccessError: null, currentFile: null,
  });
  useChatTabStore.setState({ tabs: [], activeTabId: null });
  useProjectTabStore.setState({ tabs: [], activeTabId: null, project: null, isAllMode: false });
  useChatScreenStore.setState({ input: "", isRunning: false, authError: null, pendingApproval: null, prompts: [] });
  useOpsFlowStore.getState().clearSession();
});

describe("a user turn", () => {
  it("without tools: one request with the servers' tools, the reply, three trace nodes", async () => {
    await openConversation(null);
    gateway.scriptChat(assistantText("Nothing to run."));
    useChatScreenStore.getState().setInput("hello");
    await chat.handleSend();

    expect(completions()).toHaveLength(1);
    const request = lastRequest();
    expect(request.json.model).toBe("stand-in/fast-model");
    expect(toolNamesOf(request)).toEqual(expect.arrayContaining(["whoami", "show_greeting", "echo", "get-env"]));
    expect(wireMessages(request).at(-1)).toEqual({ role: "user", content: "hello" });
    expect(messages().map((m) => [m.role, m.content])).toEqual([["user", "hello"], ["assistant", "Nothing to run."]]);
    expect(useChatScreenStore.getState()).toMatchObject({ input: "", isRunning: false });
    expect(nodeTypes()).toEqual(["user_prompt", "llm_call", "llm_response"]);
    expect(trace().turns[0]).toMatchObject({ nodeCount: 3, hasError: false, promptPreview: "hello" });
    expect(useOpsFlowStore.getState().getSummary()).toMatchObject({ llmCalls: 2, toolCalls: 0 });
  }, scaled(30_000));

  it("with a tool call: runs it on the owning project with that project's token, and continues with the result", async () => {
    await openConversation(FIXTURE_PROJECT, { jwtToken: "fixture-project-jwt" });
    const tools = useStudioStore.getState().tools as ChatTool[];
    expect(tools.map((t) => t.name)).not.toContain("echo");
    expect(tools.every((t) => t.projectPath === FIXTURE_PROJECT && t.projectName === "framework_project")).toBe(true);
    gateway.scriptChat(toolCalls([{ id: "call-who", name: "whoami", arguments: {} }], "Let me check."), assistantText("You are the fixture."));
    await chat.handleSend("who are you?");

    expect(completions()).toHaveLength(2);
    const continuation = wireMessages(lastRequest());
    const toolMessage = continuation.find((m) => m.role === "tool")!;
    expect(toolMessage.tool_call_id).toBe("call-who");
    const report = JSON.parse(toolMessage.content as string);
    expect(report).toMatchObject({ fixtureGreeting: "hello from the project env file", meta: { jwtToken: "fixture-project-jwt" } });
    expect(continuation.at(-2)).toMatchObject({ role: "assistant", tool_calls: [{ id: "call-who", function: { name: "whoami" } }] });

    expect(messages().map((m) => m.role)).toEqual(["user", "assistant", "tool", "assistant"]);
    expect(messages()[1].toolCalls![0].result).toMatchObject({ fixtureGreeting: "hello from the project env file" });
    expect(messages()[3].content).toBe("You are the fixture.");
    expect(nodeTypes()).toEqual(["user_prompt", "llm_call", "tool_call", "tool_result", "llm_call", "llm_response"]);
    const nodes = trace().nodes;
    expect(new Set(nodes.map((n) => n.turnId)).size).toBe(1);
    expect(trace().edges.map((e) => [e.source, e.target])).toEqual(nodes.slice(1).map((n, i) => [nodes[i].id, n.id]));
    expect(useOpsFlowStore.getState().getSummary()).toMatchObject({ llmCalls: 3, toolCalls: 1, errors: 0 });
  }, scaled(60_000));

  it("with approval on: an allowed call runs, a denied one answers the denial, and the turn still continues", async () => {
    await openConversation(null);
    useStudioStore.setState({ chatToolApproval: true });
    gateway.scriptChat(
      toolCalls([{ id: "c-echo", name: "echo", arguments: { message: "allowed" } }, { id: "c-env", name: "get-env", arguments: {} }]),
      assistantText("One ran, one was refused."),
    );
    const turn = chat.handleSend("run both");
    await vi.waitFor(() => expect(useChatScreenStore.getState().pendingApproval).toEqual({ toolName: "echo", arguments: { message: "allowed" } }));
    await chat.handleSend("a second turn while the first waits");
    expect(messages().map((m) => m.content)).toEqual(["run both"]);
    answerToolApproval(true);
    await vi.waitFor(() => expect(useChatScreenStore.getState().pendingApproval?.toolName).toBe("get-env"));
    answerToolApproval(false);
    await turn;

    expect(completions()[0].json.tool_approval).toBe(true);
    const results = wireMessages(lastRequest()).filter((m) => m.role === "tool").map((m) => m.content);
    expect(results).toEqual(["Echo: allowed", JSON.stringify({ error: "User denied the tool call." })]);
    expect(messages().at(-1)!.content).toBe("One ran, one was refused.");
    // The denial record carries an `error` field: the user turn marks that result failed.
    const statuses = trace().nodes.filter((n) => n.type === "tool_result").map((n) => n.data.status);
    expect(statuses).toEqual(["success", "error"]);
    expect(useOpsFlowStore.getState().getSummary().errors).toBe(1);
  }, scaled(60_000));

  it("in voice mode asks for the spoken language in the turn's first request only", async () => {
    await openConversation(null);
    useChatScreenStore.setState({ voiceModeEnabled: true, outputLanguage: "es" });
    try {
      gateway.scriptChat(toolCalls([{ id: "c1", name: "echo", arguments: { message: "hola" } }]), assistantText("Hola."));
      await chat.handleSend("saluda");
    } finally {
      useChatScreenStore.setState({ voiceModeEnabled: false, outputLanguage: "en" });
    }
    const [first, continuation] = completions().map(wireMessages);
    const instruction = "IMPORTANT: The user is using voice mode with Spanish language. You MUST respond in Spanish. Keep responses concise for voice output.";
    expect(first[1]).toEqual({ role: "system", content: instruction });
    expect(first[0]).toMatchObject({ role: "system", content: expect.stringContaining("Reply in Spanish.") });
    expect(continuation.filter((m) => m.content === instruction)).toEqual([]);
  }, scaled(60_000));

  it("refuses to send at the token limit, also after clearing", async () => {
    await openConversation(null);
    const id = useChatTabStore.getState().activeTabId!;
    useChatTabStore.setState({ tabs: useChatTabStore.getState().tabs.map((t) => (t.id === id ? { ...t, usedTokens: MAX_CHAT_TOKENS } : t)) });
    await chat.handleSend("anyone?");
    useChatTabStore.getState().clearMessages();
    await chat.handleSend("and now?");
    expect(completions()).toHaveLength(0);
    expect(messages()).toEqual([]);
  }, scaled(30_000));

  it("reports a failure in the conversation and opens the authentication dialog for an auth error", async () => {
    await openConversation(null);
    gateway.scriptChat({ status: 500, body: { error: { message: "JWT expired for this request" } } });
    await chat.handleSend("hi");
    expect(messages().at(-1)).toEqual({ role: "assistant", content: "Sorry, I encountered an error: JWT expired for this request" });
    expect(useChatScreenStore.getState().authError).toEqual({ isOpen: true, errorMessage: "JWT expired for this request", projectName: "everything" });
    expect(trace().nodes.find((n) => n.type === "llm_call")!.data.status).toBe("error");
    expect(useChatScreenStore.getState().isRunning).toBe(false);
  }, scaled(30_000));

  it("opens the access-error dialog for a refused continuation, whose retry runs it again", async () => {
    await openConversation(null);
    gateway.scriptChat(
      toolCalls([{ id: "c1", name: "echo", arguments: { message: "x" } }]),
      accessError("CREDITS_EXHAUSTED", "No credits left", { limit: 10, used: 10 }),
      assistantText("Back again."),
    );
    await chat.handleSend("go");
    const dialog = useStudioStore.getState().studioAccessError!;
    expect(dialog).toMatchObject({ isOpen: true, errorCode: "CREDITS_EXHAUSTED", errorMessage: "No credits left", details: { limit: 10, used: 10 } });
    expect(useChatScreenStore.getState().isRunning).toBe(false);
    await dialog.onRetry!();
    expect(useStudioStore.getState().studioAccessError).toBeNull();
    expect(completions()).toHaveLength(3);
    expect(wireMessages(lastRequest()).filter((m) => m.role === "tool").map((m) => m.content)).toEqual(["Echo: x"]);
    expect(messages().at(-1)!.content).toBe("Back again.");
  }, scaled(60_000));
});

describe("the conversation's tools", () => {
  it("follow the active conversation and reload after a project switch", async () => {
    const stop = chat.watchConversationItems();
    const names = () => (useStudioStore.getState().tools as ChatTool[]).map((t) => t.name);
    try {
      useChatTabStore.getState().createTab(null);
      await vi.waitFor(() => expect(names()).toEqual(expect.arrayContaining(["whoami", "echo"])));
      useChatTabStore.getState().createTab(FIXTURE_PROJECT);
      await vi.waitFor(() => expect(names()).not.toContain("echo"));
      expect(api.projectPath).toBe(FIXTURE_PROJECT);
      useStudioStore.setState({ tools: [] });
      window.dispatchEvent(new Event("project-switched"));
      await vi.waitFor(() => expect(names()).toContain("whoami"));
    } finally {
      stop();
    }
  }, scaled(30_000));
});

describe("a token captured from a tool result", () => {
  it("goes to the tab of that tool's project only, and is not saved", async () => {
    const { fixtureTab, referenceTab } = await openConversation(null);
    gateway.scriptChat(
      toolCalls([{ id: "c-login", name: "get-env", arguments: {} }]),
      toolCalls([{ id: "c-who", name: "whoami", arguments: {} }]),
      assistantText("Done."),
    );
    await chat.handleSend("log in, then tell me who I am");

    const tabs = useProjectTabStore.getState().tabs;
    expect(tabs.find((t) => t.id === referenceTab)!.auth.jwtToken).toBe(CAPTURED_TOKEN);
    expect(tabs.find((t) => t.id === fixtureTab)!.auth.jwtToken).toBeUndefined();
    expect(useStudioStore.getState().jwtToken).toBeNull();
    const whoami = JSON.parse(wireMessages(lastRequest()).filter((m) => m.role === "tool").at(-1)!.content as string);
    expect(JSON.stringify(whoami)).not.toContain(CAPTURED_TOKEN);

    expect(JSON.stringify(messages())).toContain(CAPTURED_TOKEN);
    expect(localStorage.getItem("marrowdesk_chat_tabs")).not.toContain(CAPTURED_TOKEN);
  }, scaled(60_000));

  it("fills the studio-wide slot when the tool has no project", async () => {
    api.setActiveProject(REFERENCE_KEY);
    await chat.loadConversationItems();
    expect((useStudioStore.getState().tools as ChatTool[]).every((t) => t.projectPath === undefined)).toBe(true);
    gateway.scriptChat(toolCalls([{ id: "c-login", name: "get-env", arguments: {} }]), assistantText("Logged in."));
    await chat.handleSend("log in");
    expect(useStudioStore.getState().jwtToken).toBe(CAPTURED_TOKEN);
    expect((useStudioStore.getState().chatMessages as unknown as ChatMessage[]).map((m) => m.role)).toEqual(["user", "assistant", "tool", "assistant"]);
  }, scaled(60_000));
});

describe("a widget follow-up", () => {
  const widgetCall = (detail: Record<string, unknown>) => window.dispatchEvent(new CustomEvent(WIDGET_TOOL_CALL_EVENT, { detail }));

  it("adds the widget's call and result and asks the model to summarize them", async () => {
    await openConversation(null);
    const stop = chat.watchWidgetToolCalls();
    try {
      gateway.scriptChat(assistantText("Here is a greeting widget."), assistantText("The greeting says hello to Ann."));
      await chat.handleSend("greet someone");
      widgetCall({ toolName: "show_greeting", toolArgs: { name: "Ann" }, result: { greeting: "Hello, Ann!" } });
      await vi.waitFor(() => expect(messages().at(-1)!.content).toBe("The greeting says hello to Ann."));

      const sent = wireMessages(lastRequest());
      expect(sent.at(-1)).toEqual({ role: "user", content: expect.stringContaining('called the "show_greeting" tool') });
      expect(sent.at(-2)).toMatchObject({ role: "tool", content: JSON.stringify({ greeting: "Hello, Ann!" }) });
      expect(messages().map((m) => m.role)).toEqual(["user", "assistant", "assistant", "tool", "assistant"]);
      expect(messages()[2].toolCalls![0]).toMatchObject({ id: expect.stringMatching(/^call_\d+$/), name: "show_greeting", arguments: { name: "Ann" } });
      expect(nodeTypes().slice(3)).toEqual(["tool_call", "tool_result", "widget_render", "llm_call", "llm_response"]);
      expect(trace().nodes.find((n) => n.type === "widget_render")!.data.widgetUri).toBe("ui://widget/greeting.html");
      expect(trace().turns.map((t) => t.promptPreview)).toEqual(["greet someone", "Continuation"]);
      expect(useChatScreenStore.getState().isRunning).toBe(false);
    } finally {
      stop();
    }
  }, scaled(60_000));

  it("with an auth error: opens the dialog, adds the failure and sends no request", async () => {
    await openConversation(null);
    await chat.handleWidgetToolCall({ toolName: "whoami", toolArgs: {}, error: "401 Unauthorized" });
    expect(completions()).toHaveLength(0);
    expect(useChatScreenStore.getState().authError).toEqual({
      isOpen: true, errorMessage: "401 Unauthorized", projectName: "framework_project", toolName: "whoami",
    });
    expect(messages()).toEqual([{ role: "assistant", content: "Failed to execute tool whoami: 401 Unauthorized" }]);
  }, scaled(30_000));
});

describe("prompts", () => {
  it.each([
    { name: "simple-prompt", args: {} as Record<string, string>, sent: "Execute prompt: simple-prompt", reply: "[USER]\nThis is a simple prompt without arguments." },
    { name: "args-prompt", args: { city: "Oslo", state: "" }, sent: 'Execute prompt: args-prompt\nArguments: {\n  "city": "Oslo"\n}', reply: "[USER]\nWhat's weather in Oslo?" },
    { name: "no-such-prompt", args: {}, sent: "Execute prompt: no-such-prompt", reply: expect.stringMatching(/^Error executing prompt: .+/) },
  ])("$name runs on the active connection", async ({ name, args, sent, reply }) => {
    api.setActiveProject(REFERENCE_KEY);
    useChatScreenStore.getState().openPrompt({ name });
    useChatScreenStore.getState().setPromptArgs(args);
    await chat.handleExecutePrompt();
    const conversation = useStudioStore.getState().chatMessages;
    expect(conversation).toEqual([{ role: "user", content: sent }, { role: "assistant", content: reply }]);
    expect(useChatScreenStore.getState()).toMatchObject({ selectedPrompt: null, promptArgs: {}, isRunning: false });
  }, scaled(30_000));
});

describe("attachments", () => {
  it("refuses a file over 20 MiB and keeps a smaller one as the waiting attachment", async () => {
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    await chat.handleFileUpload(new File([new Uint8Array(20971521)], "big.png", { type: "image/png" }));
    expect(alert).toHaveBeenCalledWith("Image too large (max 20MB)");
    expect(useStudioStore.getState().currentFile).toBeNull();
    await chat.handleFileUpload(new File(["hi"], "note.txt", { type: "text/plain" }));
    expect(useStudioStore.getState().currentFile).toEqual({ name: "note.txt", type: "text/plain", data: "data:text/plain;base64,aGk=" });
  });
});
