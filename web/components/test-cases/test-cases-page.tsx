"use client";
import { FlaskConical } from "lucide-react";
import { useEffect, useState } from "react";
import { modelGroups } from "@/components/chat/model-groups";
import { OptionPicker, SignInGate } from "@/components/shared";
import { Button } from "@/components/ui";
import { fetchStudioUsageStatus } from "@/lib/account/actions";
import { PAGE_NAMES, trackEvent, usePageView } from "@/lib/analytics";
import { getAllowedModels, useProjectTabStore, useStudioStore } from "@/lib/stores";
import { generateTestCases, runAll, useTestCaseStore, type ValidationMode } from "@/lib/test-cases";
import { ResultsView } from "./results-view";
import { TestCaseEditor } from "./test-case-editor";
import { TestCaseList } from "./test-case-list";
import { TestSettingsPanel } from "./test-settings-panel";
import { useTestCaseTools } from "./use-test-case-tools";

const GATE_DESCRIPTION =
  "AI test case generation and execution connect to Tinselgate to run language models. Sign in to automate testing for your MCP tools.";

const GatePreview = () => (
  <div className="p-6">
    <div className="mb-4 h-8 w-64 rounded bg-foreground/10" />
    {[0, 1, 2, 3].map((i) => <div key={i} className="mb-2 h-10 w-72 rounded bg-foreground/5" />)}
  </div>
);

export function TestCasesPage() {
  const signedIn = useStudioStore((s) => Boolean(s.tinselGateToken && s.tinselGateUser));
  usePageView(PAGE_NAMES.TEST_CASES);
  if (!signedIn) {
    return <SignInGate feature="Test Cases" icon={<FlaskConical className="h-10 w-10" aria-hidden />} description={GATE_DESCRIPTION} preview={<GatePreview />} />;
  }
  return <TestCasesWorkspace />;
}

function TestCasesWorkspace() {
  const projectName = useProjectTabStore((s) => s.tabs.find((t) => t.id === s.activeTabId)?.project.name ?? null);
  const cases = useTestCaseStore((s) => s.testCases);
  const generating = useTestCaseStore((s) => s.isGenerating);
  const showResults = useTestCaseStore((s) => s.showResultsView);
  const saveError = useTestCaseStore((s) => s.saveError);
  const toolCount = useStudioStore((s) => s.tools.length);
  const { models, studioUsageStatus, currentModel, setCurrentModel } = useStudioStore();
  const [mode, setMode] = useState<ValidationMode>("tool-name");
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [confirmDelete, setConfirmDelete] = useState(false);
  useTestCaseTools();
  useEffect(() => {
    void useStudioStore.getState().fetchModels();
    void fetchStudioUsageStatus();
  }, []);
  useEffect(() => useTestCaseStore.getState().setCurrentProject(projectName), [projectName]);

  const anyRunning = cases.some((c) => c.status === "running");
  const groups = modelGroups(getAllowedModels(models, studioUsageStatus), { premium: "Premium", free: "Free" }, "Free", false);
  const chooseModel = (model: string) => {
    setCurrentModel(model);
    trackEvent("test_cases_model_changed", { model });
  };
  const deleteAll = () => {
    trackEvent("test_cases_all_deleted", { count: cases.length });
    useTestCaseStore.getState().clearAllTestCases();
    useTestCaseStore.getState().clearRunHistory();
    setConfirmDelete(false);
  };
  const store = useTestCaseStore.getState();
  return (
    <div className="flex h-full flex-col">
      <header className="flex items-center gap-3 border-b border-foreground/10 px-6 py-3">
        <h1 className="text-lg font-semibold">Test Cases</h1>
        {projectName && <span className="text-sm text-muted">{projectName}</span>}
        <div className="ml-auto flex items-center gap-2">
          <OptionPicker value={currentModel} onChange={chooseModel} groups={groups} placeholder="Model" />
          <span className="text-xs text-muted">Runs call the tools without asking for approval.</span>
          <Button size="sm" disabled={cases.length === 0 || anyRunning} onClick={() => void runAll(mode)}>Run All</Button>
        </div>
      </header>
      {saveError && (
        <p role="alert" className="bg-red-500/10 px-6 py-2 text-sm text-red-500">
          Test cases could not be saved ({saveError}); changes are kept until the page is closed.
        </p>
      )}
      <div className="flex min-h-0 flex-1">
        <div className="flex w-72 flex-col gap-2 border-r border-foreground/10 p-3">
          <h2 className="text-sm font-semibold">Test Cases [{projectName ?? "all"}]</h2>
          <Button size="sm" busy={generating} disabled={generating || toolCount === 0} onClick={() => void generateTestCases()}>AI Generate Test Cases</Button>
          <Button size="sm" variant="ghost" onClick={() => setSettingsOpen(!settingsOpen)}>Settings</Button>
          {settingsOpen && <TestSettingsPanel mode={mode} onMode={setMode} />}
          {cases.length > 0 && <Button size="sm" variant="ghost" onClick={() => setConfirmDelete(true)}>Delete All Test Cases</Button>}
          {confirmDelete && (
            <div className="rounded border border-red-500/40 p-2 text-xs">
              <p>Delete all {cases.length} test cases? This cannot be undone.</p>
              <Button size="sm" variant="danger" onClick={deleteAll}>Delete All</Button>
              <Button size="sm" variant="ghost" onClick={() => setConfirmDelete(false)}>Cancel</Button>
            </div>
          )}
          <Button size="sm" variant="secondary" onClick={() => store.setShowResultsView(!showResults)}>Results & Runs</Button>
          <TestCaseList />
        </div>
        {showResults ? <ResultsView /> : <TestCaseEditor mode={mode} />}
      </div>
    </div>
  );
}
