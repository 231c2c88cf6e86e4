export { useTestCaseStore } from "./test-case-store";
export type { TestCaseStore } from "./test-case-store";
export * from "./test-case";
export { toolCallsMatch, comparableValue } from "./compare";
export { formatDuration, passRate } from "./format";
export { toolText, generationPrompt, parseGeneratedCases, requestGeneratedCases } from "./generation";
export type { GeneratedCase } from "./generation";
export { runTestCase } from "./run";
export { generateTestCases, runCase, runAll } from "./actions";
