"use client";
import { Button } from "@/components/ui";
import { useStudioStore } from "@/lib/stores";
import { formatDuration, runCase, useTestCaseStore, type TestCase, type ValidationMode } from "@/lib/test-cases";
import { hasNegativeMark, toggleNegativeMark } from "./negative-mark";
import { RunResult } from "./run-result";
import { StatusBadge } from "./status-badge";
import { ToolAssertions } from "./tool-assertions";

const FIELD = "rounded border border-foreground/20 bg-transparent px-2 py-1 text-sm";

function TextArea({ label, hint, placeholder, value, onChange }: { label: string; hint: string; placeholder: string; value: string; onChange: (v: string) => void }) {
  return (
    <label className="flex flex-col gap-1 text-sm">
      <span className="font-medium">{label}</span>
      <span className="text-xs text-muted">{hint}</span>
      <textarea rows={3} placeholder={placeholder} value={value} onChange={(e) => onChange(e.target.value)} className={FIELD} />
    </label>
  );
}

function Editor({ testCase, mode }: { testCase: TestCase; mode: ValidationMode }) {
  const models = useStudioStore((s) => s.models);
  const update = (changes: Partial<TestCase>) => useTestCaseStore.getState().updateTestCase(testCase.id, changes);
  const modelName = testCase.lastRunModel ? (models.find((m) => m.id === testCase.lastRunModel)?.name ?? testCase.lastRunModel) : "";
  const running = testCase.status === "running";
  return (
    <section aria-label="Test case" className="flex flex-1 flex-col gap-4 overflow-auto p-6">
      <div className="flex items-center gap-2">
        <h2 className="flex-1 text-lg font-semibold">{testCase.title}</h2>
        {modelName && <span className="text-xs text-muted">{modelName} • {formatDuration(testCase.lastRunDuration ?? 0)}</span>}
        <Button size="sm" variant={hasNegativeMark(testCase.title) ? "primary" : "secondary"} onClick={() => update({ title: toggleNegativeMark(testCase.title) })}>NEG</Button>
        <StatusBadge status={testCase.status} />
        <Button size="sm" disabled={running} onClick={() => void runCase(testCase.id, mode)}>{running ? "Running..." : "Run"}</Button>
      </div>
      <TextArea label="Scenario" hint="Describe the use case to test" placeholder="User wants to find pizza shops that are currently operating"
        value={testCase.scenario} onChange={(scenario) => update({ scenario })} />
      <TextArea label="User Prompt" hint="The exact prompt or interaction to begin the test" placeholder="Show me which pizza shops are open right now in San Francisco"
        value={testCase.userPrompt} onChange={(userPrompt) => update({ userPrompt })} />
      <ToolAssertions testCase={testCase} />
      <TextArea label="Expected Output" hint="The output or experience we should expect to receive back from the MCP server"
        placeholder="A list of pizza shops filtered to show only those currently open with their names, ratings, and locations"
        value={testCase.expectedOutput} onChange={(expectedOutput) => update({ expectedOutput })} />
      <RunResult testCase={testCase} modelName={modelName} />
      <Button size="sm" variant="danger" onClick={() => useTestCaseStore.getState().removeTestCase(testCase.id)}>Delete test case</Button>
    </section>
  );
}

export function TestCaseEditor({ mode }: { mode: ValidationMode }) {
  const testCase = useTestCaseStore((s) => s.testCases.find((c) => c.id === s.selectedTestCaseId) ?? null);
  if (!testCase) {
    return (
      <div className="flex flex-1 flex-col items-center justify-center p-6 text-center">
        <h2 className="font-semibold">Select a Test Case</h2>
        <p className="text-sm text-muted">Choose a test case from the list or generate new ones with AI to get started.</p>
      </div>
    );
  }
  return <Editor key={testCase.id} testCase={testCase} mode={mode} />;
}
