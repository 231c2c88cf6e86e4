import path from "node:path";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { DEFAULT_TOKEN, startGateway, toolCalls } from "../../tests/fixtures/cloud/index.mjs";
import { StudioApi } from "@/lib/api";
import { createGatewayClient } from "@/lib/gateway";
import { useTrafficLogStore } from "@/lib/mcp";
import { useStudioStore } from "@/lib/stores";
import { installBackendShell, SOURCE_DIR, type BackendShell } from "./support/backend-shell";
import { scaled } from "./support/time-scale";

// A gateway reply that calls a tool runs it through the real backend on the project that owns it,
// while another server is the active connection.

const FIXTURE_PROJECT = path.join(SOURCE_DIR, "tests/fixtures/framework_project");
const REFERENCE_SERVER = path.join(SOURCE_DIR, "tests/fixtures/npm/node_modules/@modelcontextprotocol/server-everything/dist/index.js");

let backend: BackendShell;
let gateway: Awaited<ReturnType<typeof startGateway>>;
const api = new StudioApi();

beforeAll(async () => {
  for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
  gateway = await startGateway({ isAuthorized: (token) => token === DEFAULT_TOKEN });
  backend = installBackendShell();
  useStudioStore.setState({ gatewayUrl: gateway.url, tinselGateToken: DEFAULT_TOKEN, currentOrganizationId: "org-1" });
}, scaled(30_000));
afterAll(async () => {
  await api.disconnectAll();
  await backend?.stop();
  await gateway?.close();
}, scaled(30_000));

describe("chat tool calls through the backend", () => {
  it("runs the model's call on the owning project with the chat's credentials", async () => {
    await api.connectToProject(FIXTURE_PROJECT);
    await api.connectToStdioServer("everything", "node", [REFERENCE_SERVER]);
    expect(api.projectPath).not.toBe(FIXTURE_PROJECT);
    const { tools } = await api.getToolsFromAllProjects();
    const whoami = tools.filter((tool) => tool.name === "whoami");
    expect(whoami).toEqual([expect.objectContaining({ projectPath: FIXTURE_PROJECT })]);

    useTrafficLogStore.getState().clear();
    gateway.scriptChat(toolCalls([{ id: "call-1", name: "whoami", arguments: {} }]));
    const client = createGatewayClient(api);
    const result = await client.chat({
      model: "stand-in/fast-model",
      messages: [{ role: "user", content: "who are you?" }],
      tools: tools as never,
      jwtToken: "chat-jwt",
    });

    const [completion] = gateway.requestsTo("/v1/chat/completions");
    expect(completion.json.tools.map((t: { function: { name: string } }) => t.function.name)).toContain("whoami");
    expect(result.toolResults).toHaveLength(1);
    const report = JSON.parse(result.toolResults![0].content);
    expect(report).toMatchObject({ fixtureGreeting: "hello from the project env file", meta: { jwtToken: "chat-jwt", token: "chat-jwt" } });
    const calls = useTrafficLogStore.getState().entries.filter((e) => e.method === "tools/call");
    expect(calls.map((e) => [e.direction, e.projectPath])).toEqual([["request", FIXTURE_PROJECT], ["response", FIXTURE_PROJECT]]);
  }, scaled(120_000));
});
