import type { ToolCallRecord } from "@/lib/gateway";

// A test case: a prompt, the tool calls the model should make for it and the expected output.

export type TestCaseStatus = "idle" | "running" | "passed" | "failed" | "error";
export type RunStatus = "passed" | "failed" | "error";
export type ValidationMode = "tool-name" | "tool-name-args" | "strict";

export interface AssertionArgument {
  key: string;
  value: unknown;
}

export interface ToolAssertion {
  id: string;
  toolName: string;
  arguments: AssertionArgument[];
}

export interface RunMessage {
  role: "user" | "assistant" | "tool";
  content: string;
  toolCalls?: ToolCallRecord[];
  toolCallId?: string;
  toolName?: string;
}

export interface TestCase {
  id: string;
  title: string;
  scenario: string;
  userPrompt: string;
  expectedToolCalls: ToolAssertion[];
  expectedOutput: string;
  status: TestCaseStatus;
  lastRunAt?: string;
  lastRunDuration?: number;
  lastRunMessages?: RunMessage[];
  lastRunToolCallsMatched?: boolean;
  lastRunModel?: string;
}

export interface TestRun {
  testCaseId: string;
  status: RunStatus;
  duration: number;
  model: string;
  messages: RunMessage[];
  toolCallsMatched: boolean;
  timestamp: string;
  errorMessage?: string;
}

export const RUN_HISTORY_LIMIT = 200;
export const TEST_CASES_PREFIX = "marrowdesk_test_cases";
export const RUN_HISTORY_PREFIX = "marrowdesk_test_run_history";

const randomPart = (length: number) => Math.random().toString(36).slice(2, 2 + length);
export const newTestCaseId = () => `tc_${Date.now()}_${randomPart(9)}`;
export const newAssertionId = () => `ta_${Date.now()}_${randomPart(6)}`;
