import { trackEvent } from "@/lib/analytics";
import { errorText } from "@/lib/bridge/shell";
import { studioGateway, type ChatTool, type GatewayClient } from "@/lib/gateway";
import { useStudioStore } from "@/lib/stores";
import { requestGeneratedCases } from "./generation";
import { runTestCase } from "./run";
import type { ValidationMode } from "./test-case";
import { useTestCaseStore } from "./test-case-store";

const store = () => useTestCaseStore.getState();
const tools = () => useStudioStore.getState().tools as ChatTool[];

// Adds the cases a model writes for the tool list; a failure is logged and adds nothing.
export async function generateTestCases(): Promise<void> {
  const list = tools();
  if (list.length === 0 || store().isGenerating) return;
  // The cases belong to the project shown when they were asked for, also after a switch.
  const key = store().storageKey;
  store().setIsGenerating(true);
  trackEvent("test_cases_generate_started", { tool_count: list.length });
  try {
    const cases = await requestGeneratedCases(list);
    store().addTestCases(cases, key);
    trackEvent("test_cases_generated", { count: cases.length });
  } catch (error) {
    const text = errorText(error);
    console.error("[TestCases] Generation failed:", text);
    trackEvent("test_cases_generate_error", { error: text });
  } finally {
    store().setIsGenerating(false);
  }
}

// Runs one case and records the run; a case already running is not started again.
export async function runCase(id: string, mode: ValidationMode, gateway: GatewayClient = studioGateway): Promise<void> {
  const testCase = store().testCases.find((c) => c.id === id);
  if (!testCase || testCase.status === "running") return;
  const model = useStudioStore.getState().currentModel;
  const key = store().storageKey;
  store().setTestCaseStatus(id, "running");
  trackEvent("test_case_run_started", { test_id: id, model });
  const run = await runTestCase(gateway, testCase, tools(), mode);
  store().recordTestRun(run, key);
  if (run.status === "error") trackEvent("test_case_run_error", { test_id: id, error: run.errorMessage });
  else trackEvent("test_case_run_completed", { test_id: id, status: run.status, duration: run.duration, tool_calls_matched: run.toolCallsMatched });
}

// Every case of the list as it is now, one after the other.
export async function runAll(mode: ValidationMode, gateway: GatewayClient = studioGateway): Promise<void> {
  for (const { id } of store().testCases) await runCase(id, mode, gateway);
}
