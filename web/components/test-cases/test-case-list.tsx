"use client";
import { Trash2 } from "lucide-react";
import { Button } from "@/components/ui";
import { trackEvent } from "@/lib/analytics";
import { generateTestCases, useTestCaseStore } from "@/lib/test-cases";
import { StatusBadge } from "./status-badge";

export function TestCaseList() {
  const cases = useTestCaseStore((s) => s.testCases);
  const selected = useTestCaseStore((s) => s.selectedTestCaseId);
  const generating = useTestCaseStore((s) => s.isGenerating);
  const store = useTestCaseStore.getState();
  const select = (id: string) => {
    store.selectTestCase(id);
    store.setShowResultsView(false);
  };
  const remove = (id: string) => {
    trackEvent("test_case_deleted", { test_id: id });
    store.removeTestCase(id);
  };
  return (
    <aside aria-label="Test case list" className="flex flex-col gap-2">
      {cases.length === 0 ? (
        <div className="text-xs text-muted">
          <p>No test cases yet. Generate with AI or create manually.</p>
          <Button size="sm" disabled={generating} onClick={() => void generateTestCases()}>{generating ? "Generating..." : "AI Generate"}</Button>
        </div>
      ) : (
        <ul className="flex flex-col gap-1">
          {cases.map((c) => (
            <li key={c.id} className={`group flex items-center gap-2 rounded p-2 ${c.id === selected ? "bg-foreground/10" : ""}`}>
              <button className="flex-1 text-left text-sm" onClick={() => select(c.id)}>{c.title}</button>
              <StatusBadge status={c.status} />
              <button aria-label="Delete test case" className="opacity-0 group-hover:opacity-100" onClick={() => remove(c.id)}><Trash2 className="h-4 w-4" /></button>
            </li>
          ))}
        </ul>
      )}
      <Button size="sm" variant="secondary" onClick={() => store.addTestCase({ title: "New Test Case", scenario: "", userPrompt: "", expectedToolCalls: [], expectedOutput: "" })}>
        Add Test Case
      </Button>
    </aside>
  );
}
