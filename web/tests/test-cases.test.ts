import path from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { assistantText, DEFAULT_TOKEN, startGateway, toolCalls, type Gateway } from "../../tests/fixtures/cloud/index.mjs";
import { StudioApi } from "@/lib/api";
import { createGatewayClient, type ChatTool } from "@/lib/gateway";
import { useProjectTabStore, useStudioStore } from "@/lib/stores";
import {
  formatDuration, generateTestCases, parseGeneratedCases, passRate, runAll, toolCallsMatch, toolText, useTestCaseStore,
  type RunMessage, type TestRun, type ToolAssertion, type ValidationMode,
} from "@/lib/test-cases";
import { installBackendShell, SOURCE_DIR, type BackendShell } from "./support/backend-shell";
import { scaled } from "./support/time-scale";

// Test cases: the comparison of expected calls, generation through the gateway stand-in, runs
// whose tool calls reach the reference server, and the per-project lists with their history.

const REFERENCE_SERVER = path.join(SOURCE_DIR, "tests/fixtures/npm/node_modules/@modelcontextprotocol/server-everything/dist/index.js");
const REFERENCE_KEY = "stdio://everything";

const expect_ = (toolName: string, args: Record<string, unknown> = {}): ToolAssertion => ({
  id: `ta_${toolName}`, toolName, arguments: Object.entries(args).map(([key, value]) => ({ key, value })),
});
const made = (name: string, args: Record<string, unknown>, content = ""): RunMessage[] => [
  { role: "user", content: "go" },
  { role: "assistant", content, toolCalls: [{ id: "c1", name, arguments: args }] },
];

describe("comparing the calls made with the expected ones", () => {
  const modes: ValidationMode[] = ["tool-name", "tool-name-args", "strict"];
  it.each([
    ["case and blanks differ", [expect_("search", { q: "  PIZZA " })], made("search", { q: "pizza" }), [true, true, true]],
    ["a different argument", [expect_("search", { q: "pizza" })], made("search", { q: "sushi" }), [true, false, false]],
    ["a number against text", [expect_("page", { n: 2 })], made("page", { n: "2" }), [true, true, true]],
    ["another tool", [expect_("search")], made("lookup", {}), [false, false, false]],
    ["objects alike", [expect_("put", { body: { a: [1, 2] } })], made("put", { body: { a: [1, 2] } }), [true, true, true]],
    ["objects unlike", [expect_("put", { body: { a: 1 } })], made("put", { body: { b: 2 } }), [true, false, false]],
    ["an absent argument against blank", [expect_("search", { q: " " })], made("search", {}), [true, true, true]],
    ["only empty names", [expect_("")], [{ role: "user", content: "go" } as RunMessage], [true, true, true]],
    ["no expectation, a text answer", [], [{ role: "user", content: "go" }, { role: "assistant", content: "Hello" }] as RunMessage[], [true, true, true]],
    ["no expectation, no answer", [], [{ role: "user", content: "go" }, { role: "assistant", content: " " }] as RunMessage[], [false, false, false]],
  ])("%s", (_, expected, log, verdicts) => {
    expect(modes.map((mode) => toolCallsMatch(expected, log, mode))).toEqual(verdicts);
  });
});

describe("figures", () => {
  it.each([[999, "999ms"], [1000, "1.0s"], [1250, "1.3s"]])("%i ms shows %s", (ms, text) => expect(formatDuration(ms)).toBe(text));
  it("two passed of three give 67%, none give 0", () => {
    const run = (status: TestRun["status"]) => ({ status }) as TestRun;
    expect(passRate([run("passed"), run("failed"), run("passed")])).toBe(67);
    expect(passRate([])).toBe(0);
  });
});

describe("the test-case store", () => {
  beforeEach(() => {
    localStorage.clear();
    useTestCaseStore.setState({ testCases: [], runHistory: [], selectedTestCaseId: null, storageKey: null, currentProjectId: null, saveError: null });
  });

  it("keeps the newest 200 runs and writes both lists under the project key", async () => {
    const store = useTestCaseStore.getState();
    store.setCurrentProject("my shop");
    const id = store.addTestCase({ title: "t", scenario: "", userPrompt: "", expectedToolCalls: [], expectedOutput: "" });
    for (let i = 0; i < 201; i++) {
      store.recordTestRun({ testCaseId: id, status: "passed", duration: i, model: "m", messages: [], toolCallsMatched: true, timestamp: `t${i}` });
    }
    const history = useTestCaseStore.getState().runHistory;
    expect(history).toHaveLength(200);
    expect([history[0].duration, history.at(-1)!.duration]).toEqual([200, 1]);
    await Promise.resolve();
    expect(JSON.parse(localStorage.getItem("marrowdesk_test_run_history_my_shop")!)).toHaveLength(200);
    expect(JSON.parse(localStorage.getItem("marrowdesk_test_cases_my_shop")!)[0]).toMatchObject({ status: "passed", lastRunDuration: 200 });
  });

  it("saves run logs and history without the tokens tool results carried, which memory keeps", async () => {
    const store = useTestCaseStore.getState();
    store.setCurrentProject("auth");
    const id = store.addTestCase({ title: "sign in", scenario: "", userPrompt: "sign me in", expectedToolCalls: [], expectedOutput: "" });
    const toolText = JSON.stringify({ access_token: "tok-secret-1", user: "ann" });
    const messages: RunMessage[] = [
      { role: "user", content: "sign me in" },
      { role: "assistant", content: "", toolCalls: [{ id: "c1", name: "sign_in", arguments: { user: "ann" }, result: { access_token: "tok-secret-1", user: "ann" } }] },
      { role: "tool", content: toolText, toolCallId: "c1", toolName: "sign_in" },
    ];
    store.recordTestRun({ testCaseId: id, status: "passed", duration: 5, model: "m", messages, toolCallsMatched: true, timestamp: "t" });
    await Promise.resolve();
    const cases = localStorage.getItem("marrowdesk_test_cases_auth")!;
    const history = localStorage.getItem("marrowdesk_test_run_history_auth")!;
    for (const text of [cases, history]) {
      expect(text).not.toContain("tok-secret-1");
      expect(text).toContain("[redacted]");
    }
    expect(JSON.parse(history)[0].messages[2].content).toBe(JSON.stringify({ access_token: "[redacted]", user: "ann" }));
    expect(useTestCaseStore.getState().runHistory[0].messages[2].content).toBe(toolText);
    expect(useTestCaseStore.getState().testCases[0].lastRunMessages![1].toolCalls![0].result).toEqual({ access_token: "tok-secret-1", user: "ann" });
  });

  it("saves the run's tool-call arguments without credentials and the case's own arguments as written", async () => {
    const store = useTestCaseStore.getState();
    store.setCurrentProject("auth");
    const expected = [expect_("sign_in", { token: "case-tok-1" })];
    const id = store.addTestCase({ title: "sign in", scenario: "", userPrompt: "sign in with case-tok-1", expectedToolCalls: expected, expectedOutput: "" });
    const args = { token: "run-tok-2", profile: { apiKey: "run-key-3" } };
    const messages: RunMessage[] = [
      { role: "user", content: "sign in with case-tok-1" },
      { role: "assistant", content: "", toolCalls: [{ id: "c1", name: "sign_in", arguments: args }] },
    ];
    store.recordTestRun({ testCaseId: id, status: "failed", duration: 5, model: "m", messages, toolCallsMatched: false, timestamp: "t", errorMessage: "Bearer run-tok-2 refused" });
    await Promise.resolve();
    const cases = localStorage.getItem("marrowdesk_test_cases_auth")!;
    const history = localStorage.getItem("marrowdesk_test_run_history_auth")!;
    for (const text of [cases, history]) for (const secret of ["run-tok-2", "run-key-3"]) expect(text).not.toContain(secret);
    const [savedCase] = JSON.parse(cases);
    expect(savedCase.expectedToolCalls).toEqual(expected);
    expect(savedCase.userPrompt).toBe("sign in with case-tok-1");
    expect(savedCase.lastRunMessages[1].toolCalls[0].arguments).toEqual({ token: "[redacted]", profile: { apiKey: "[redacted]" } });
    expect(JSON.parse(history)[0]).toMatchObject({ errorMessage: "Bearer [redacted] refused" });
    expect(useTestCaseStore.getState().runHistory[0].messages[1].toolCalls![0].arguments).toEqual(args);
  });

  it("a case left running loads as idle; a refused save keeps the lists in memory and says so", async () => {
    localStorage.setItem("marrowdesk_test_cases_default", JSON.stringify([{ id: "a", title: "x", status: "running", expectedToolCalls: [] }]));
    const store = useTestCaseStore.getState();
    store.setCurrentProject(null);
    expect(useTestCaseStore.getState().testCases[0].status).toBe("idle");

    vi.spyOn(console, "error").mockImplementation(() => {});
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota exceeded");
    });
    store.addToolAssertion("a");
    await Promise.resolve();
    expect(useTestCaseStore.getState().testCases[0].expectedToolCalls).toHaveLength(1);
    expect(useTestCaseStore.getState().saveError).toBe("quota exceeded");
    expect(console.error).toHaveBeenCalledWith("[TestCases] Failed to save to storage:", "quota exceeded");
    setItem.mockRestore();
  });
});

describe("generation and runs against the gateway stand-in and the reference server", () => {
  let backend: BackendShell;
  let gateway: Gateway;
  const api = new StudioApi();
  const client = createGatewayClient(api);
  let tools: ChatTool[];

  beforeAll(async () => {
    gateway = await startGateway({ isAuthorized: (token) => token === DEFAULT_TOKEN });
    backend = installBackendShell();
    await api.connectToStdioServer("everything", "node", [REFERENCE_SERVER], {}, REFERENCE_KEY);
    tools = ((await api.getTools()).tools as ChatTool[]).map((t) => ({ ...t, projectPath: REFERENCE_KEY }));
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
    useTestCaseStore.setState({ testCases: [], runHistory: [], selectedTestCaseId: null, storageKey: "default", isGenerating: false });
    useProjectTabStore.setState({ tabs: [], activeTabId: null });
    useStudioStore.setState({ gatewayUrl: gateway.url, tinselGateToken: DEFAULT_TOKEN, currentOrganizationId: "org-1", currentModel: "stand-in/fast-model", tools });
  });

  it("describes the tools with their parameters", () => {
    expect(toolText([{ name: "a", inputSchema: { properties: { q: { type: "string", description: "query" }, n: {} } } }, { name: "b", description: "B" }]))
      .toBe("- a: No description\n  Parameters: q (string: query), n (any)\n- b: B");
  });

  it("reads the cases of a fenced json reply; a reply that is not JSON adds nothing", async () => {
    const reply = { testCases: [{ title: "Echo hi", userPrompt: "say hi", expectedToolCalls: [{ toolName: "echo", arguments: [{ key: "message", value: "hi" }] }] }, {}] };
    gateway.scriptChat(assistantText("Here you are:\n```json\n" + JSON.stringify(reply) + "\n```"));
    await generateTestCases();
    const request = gateway.requestsTo("/v1/chat/completions").at(-1)!;
    expect(request.json.model).toBe("stand-in/fast-model");
    expect(request.json.tools).toBeUndefined();
    expect(request.json.messages[1].content).toContain("- echo: ");
    expect(useTestCaseStore.getState().testCases.map((c) => c.title)).toEqual(["Echo hi", "Untitled test"]);
    expect(useTestCaseStore.getState().testCases[0].expectedToolCalls[0]).toMatchObject({ toolName: "echo", arguments: [{ key: "message", value: "hi" }] });

    gateway.scriptChat(assistantText("I cannot do that."));
    await generateTestCases();
    expect(useTestCaseStore.getState().testCases).toHaveLength(2);
    expect(console.error).toHaveBeenCalledWith("[TestCases] Generation failed:", expect.stringContaining("JSON"));
    expect(useTestCaseStore.getState().isGenerating).toBe(false);
    expect(parseGeneratedCases("```\n{\"testCases\": []}\n```")).toEqual([]);
  });

  it("runs every case in order: the reference server echoes, one passes, one fails, and the history shows both", async () => {
    const store = useTestCaseStore.getState();
    const pass = store.addTestCase({ title: "Echo hi", scenario: "", userPrompt: "say hi", expectedToolCalls: [expect_("echo", { message: " HI " })], expectedOutput: "" });
    const failing = store.addTestCase({ title: "Echo bye", scenario: "", userPrompt: "say bye", expectedToolCalls: [expect_("echo", { message: "bye" })], expectedOutput: "" });
    gateway.scriptChat(
      toolCalls([{ id: "call-1", name: "echo", arguments: { message: "hi" } }]), assistantText("Echoed hi."),
      toolCalls([{ id: "call-2", name: "echo", arguments: { message: "hello" } }]), assistantText("Echoed hello."),
    );
    await runAll("strict", client);

    const cases = useTestCaseStore.getState().testCases;
    expect(cases.map((c) => [c.id, c.status])).toEqual([[pass, "passed"], [failing, "failed"]]);
    const log = cases[0].lastRunMessages!;
    expect(log.map((m) => m.role)).toEqual(["user", "assistant", "tool", "assistant"]);
    expect(log[1].toolCalls![0]).toMatchObject({ name: "echo", arguments: { message: "hi" } });
    expect(JSON.stringify(log[1].toolCalls![0].result)).toContain("Echo: hi");
    expect(log[3].content).toBe("Echoed hi.");
    expect(useTestCaseStore.getState().runHistory.map((r) => [r.testCaseId, r.status])).toEqual([[failing, "failed"], [pass, "passed"]]);
  }, scaled(60_000));

  it("a case whose expected arguments carry a credential passes again after the lists are read back", async () => {
    const credential = "Bearer sk-live-0a1b2c3d";
    const id = useTestCaseStore.getState().addTestCase({
      title: "Echo a header", scenario: "", userPrompt: "echo it", expectedToolCalls: [expect_("echo", { message: credential })], expectedOutput: "",
    });
    const script = () => gateway.scriptChat(toolCalls([{ id: "call-h", name: "echo", arguments: { message: credential } }]), assistantText("Echoed."));
    script();
    await runAll("strict", client);
    await Promise.resolve();
    expect(localStorage.getItem("marrowdesk_test_run_history_default")).not.toContain("sk-live-0a1b2c3d");

    useTestCaseStore.getState().loadFromStorage("default");
    script();
    await runAll("strict", client);
    expect(useTestCaseStore.getState().runHistory.map((r) => [r.testCaseId, r.status])).toEqual([[id, "passed"], [id, "passed"]]);
  }, 60_000);

  it("a run and a generation that end after a project switch land in the project they began in", async () => {
    useTestCaseStore.setState({ currentProjectId: null, storageKey: "default" });
    const id = useTestCaseStore.getState().addTestCase({ title: "Greets", scenario: "", userPrompt: "hi", expectedToolCalls: [], expectedOutput: "" });
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    const answer = (content: string) => held.then(() => ({
      status: 200, body: { choices: [{ index: 0, message: { role: "assistant", content }, finish_reason: "stop" }] },
    }));
    gateway.replyOnce("POST", "/v1/chat/completions", () => answer("Hello"), () => answer('{"testCases": [{"title": "Generated"}]}'));
    const running = runAll("tool-name", client);
    await vi.waitFor(() => expect(gateway.requestsTo("/v1/chat/completions")).toHaveLength(1));
    const generating = generateTestCases();
    await vi.waitFor(() => expect(gateway.requestsTo("/v1/chat/completions")).toHaveLength(2));
    useTestCaseStore.getState().setCurrentProject("other shop");
    release();
    await Promise.all([running, generating]);

    expect(useTestCaseStore.getState()).toMatchObject({ testCases: [], runHistory: [] });
    expect(localStorage.getItem("marrowdesk_test_run_history_other_shop") ?? "[]").toBe("[]");
    useTestCaseStore.getState().setCurrentProject(null);
    const back = useTestCaseStore.getState();
    expect(back.testCases.map((c) => [c.title, c.status])).toEqual([["Greets", "passed"], ["Generated", "idle"]]);
    expect(back.runHistory.map((r) => [r.testCaseId, r.status])).toEqual([[id, "passed"]]);
  }, scaled(30_000));

  it("a call the server refuses is logged as failed, with the server's own text", async () => {
    useTestCaseStore.setState({ currentProjectId: null, storageKey: "default", testCases: [], runHistory: [] });
    useTestCaseStore.getState().addTestCase({ title: "Echo nothing", scenario: "", userPrompt: "echo", expectedToolCalls: [expect_("echo")], expectedOutput: "" });
    gateway.scriptChat(toolCalls([{ id: "call-bad", name: "echo", arguments: {} }]), assistantText("It failed."));
    await runAll("tool-name", client);
    const log = useTestCaseStore.getState().testCases[0].lastRunMessages!;
    expect(log[1].toolCalls![0]).toMatchObject({ name: "echo", isError: true });
    expect(log[2].content).toMatch(/message/i);
  }, scaled(30_000));

  it("a refused request records an error run", async () => {
    useStudioStore.setState({ tinselGateToken: "not-issued" });
    const id = useTestCaseStore.getState().addTestCase({ title: "x", scenario: "", userPrompt: "p", expectedToolCalls: [], expectedOutput: "" });
    await runAll("tool-name", client);
    const run = useTestCaseStore.getState().runHistory[0];
    expect(run).toMatchObject({ testCaseId: id, status: "error", toolCallsMatched: false });
    expect(run.messages[1].content).toBe(`Error: ${run.errorMessage}`);
    expect(run.errorMessage).toBeTruthy();
  }, scaled(30_000));
});
