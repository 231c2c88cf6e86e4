import { create } from "zustand";
import { redactSecrets } from "@/lib/redaction";
import { projectKeyOf as projectKey, readSetting, trySetting } from "@/lib/stores/storage";
import {
  newAssertionId, newTestCaseId, RUN_HISTORY_LIMIT, RUN_HISTORY_PREFIX, TEST_CASES_PREFIX,
  type TestCase, type TestCaseStatus, type TestRun, type ToolAssertion,
} from "./test-case";

// The active project's test cases and run history (newest first), kept per project name.

type NewCase = Pick<TestCase, "title" | "scenario" | "userPrompt" | "expectedToolCalls" | "expectedOutput">;
type Lists = Pick<TestCaseStore, "testCases" | "runHistory">;

const newCase = (fields: NewCase): TestCase => ({ ...fields, id: newTestCaseId(), status: "idle" });

// The lists with `run` first in the history and its case's last-run fields.
function withRun({ testCases, runHistory }: Lists, run: TestRun): Lists {
  return {
    runHistory: [run, ...runHistory].slice(0, RUN_HISTORY_LIMIT),
    testCases: testCases.map((c) => (c.id === run.testCaseId ? {
      ...c, status: run.status, lastRunAt: run.timestamp, lastRunDuration: run.duration, lastRunMessages: run.messages,
      lastRunToolCallsMatched: run.toolCallsMatched, lastRunModel: run.model,
    } : c)),
  };
}

export interface TestCaseStore {
  testCases: TestCase[];
  selectedTestCaseId: string | null;
  isGenerating: boolean;
  showResultsView: boolean;
  runHistory: TestRun[];
  currentProjectId: string | null;
  // The project key whose lists were last read; nothing is written under a key before that.
  storageKey: string | null;
  // Set while the last save failed: the lists live in memory only.
  saveError: string | null;
  addTestCase: (fields: NewCase) => string;
  // Adds cases to the lists of `projectKey` (the shown ones by default, where the last is selected).
  addTestCases: (fields: NewCase[], projectKey?: string | null) => void;
  updateTestCase: (id: string, changes: Partial<TestCase>) => void;
  removeTestCase: (id: string) => void;
  addToolAssertion: (caseId: string) => void;
  updateToolAssertion: (caseId: string, assertionId: string, changes: Partial<ToolAssertion>) => void;
  removeToolAssertion: (caseId: string, assertionId: string) => void;
  addToolAssertionArg: (caseId: string, assertionId: string) => void;
  updateToolAssertionArg: (caseId: string, assertionId: string, index: number, key: string, value: unknown) => void;
  removeToolAssertionArg: (caseId: string, assertionId: string, index: number) => void;
  setTestCaseStatus: (id: string, status: TestCaseStatus) => void;
  // Records a run in the lists of `projectKey` (the shown ones by default), so that a run that
  // ends after a project switch lands in the project it was started for.
  recordTestRun: (run: TestRun, projectKey?: string | null) => void;
  clearAllTestCases: () => void;
  clearRunHistory: () => void;
  setCurrentProject: (project: string | null) => void;
  loadFromStorage: (projectKey: string) => void;
  saveToStorage: () => void;
  selectTestCase: (id: string | null) => void;
  setIsGenerating: (on: boolean) => void;
  setShowResultsView: (on: boolean) => void;
}

function readList(key: string): unknown[] | null {
  const text = readSetting(key);
  if (text === null) return null;
  const parsed: unknown = JSON.parse(text);
  if (!Array.isArray(parsed)) throw new Error(`${key} is not a list`);
  return parsed;
}

// The stored lists of a project key (cases null when none are stored); throws on an unreadable list.
function readLists(key: string): { testCases: TestCase[] | null; runHistory: TestRun[] } {
  return {
    testCases: readList(`${TEST_CASES_PREFIX}_${key}`) as TestCase[] | null,
    runHistory: (readList(`${RUN_HISTORY_PREFIX}_${key}`) ?? []) as TestRun[],
  };
}

// Run logs are stored without their credentials, as the chat saves its conversations. A case's own
// prompt, expected calls and output are the user's test and are stored as written.
const savedCase = (c: TestCase): TestCase => (c.lastRunMessages ? { ...c, lastRunMessages: redactSecrets(c.lastRunMessages) } : c);
const savedRun = (run: TestRun): TestRun => redactSecrets(run);

// Stores the lists under a project key; answers the error text of a refused write, or null.
function writeLists(key: string, { testCases, runHistory }: Lists): string | null {
  return trySetting(`${TEST_CASES_PREFIX}_${key}`, JSON.stringify(testCases.map(savedCase))) ??
    trySetting(`${RUN_HISTORY_PREFIX}_${key}`, JSON.stringify(runHistory.map(savedRun)));
}

export const useTestCaseStore = create<TestCaseStore>((set, get) => {
  const change = (next: Partial<TestCaseStore>) => {
    set(next);
    queueMicrotask(() => get().saveToStorage());
  };
  // Edits the shown lists, or those stored under another project key.
  const editLists = (key: string | null, edit: (lists: Lists) => Lists) => {
    if (key === null || key === get().storageKey) {
      change(edit(get()));
      return;
    }
    try {
      const stored = readLists(key);
      const failure = writeLists(key, edit({ testCases: stored.testCases ?? [], runHistory: stored.runHistory }));
      if (failure) console.error("[TestCases] Failed to save to storage:", failure);
    } catch (error) {
      console.error("[TestCases] Failed to load from storage:", error instanceof Error ? error.message : String(error));
    }
  };
  const mapCase = (id: string, edit: (c: TestCase) => Partial<TestCase>) =>
    change({ testCases: get().testCases.map((c) => (c.id === id ? { ...c, ...edit(c) } : c)) });
  const mapAssertions = (caseId: string, edit: (list: ToolAssertion[]) => ToolAssertion[]) =>
    mapCase(caseId, (c) => ({ expectedToolCalls: edit(c.expectedToolCalls) }));
  const mapAssertion = (caseId: string, assertionId: string, edit: (a: ToolAssertion) => ToolAssertion) =>
    mapAssertions(caseId, (list) => list.map((a) => (a.id === assertionId ? edit(a) : a)));

  return {
    testCases: [],
    selectedTestCaseId: null,
    isGenerating: false,
    showResultsView: false,
    runHistory: [],
    currentProjectId: null,
    storageKey: null,
    saveError: null,

    addTestCase: (fields) => {
      const testCase = newCase(fields);
      change({ testCases: [...get().testCases, testCase], selectedTestCaseId: testCase.id });
      return testCase.id;
    },
    addTestCases: (fields, key = get().storageKey) => {
      const cases = fields.map(newCase);
      if (cases.length === 0) return;
      if (key === null || key === get().storageKey) change({ testCases: [...get().testCases, ...cases], selectedTestCaseId: cases[cases.length - 1].id });
      else editLists(key, (lists) => ({ ...lists, testCases: [...lists.testCases, ...cases] }));
    },
    updateTestCase: (id, changes) => mapCase(id, () => changes),
    removeTestCase: (id) =>
      change({
        testCases: get().testCases.filter((c) => c.id !== id),
        selectedTestCaseId: get().selectedTestCaseId === id ? null : get().selectedTestCaseId,
      }),
    addToolAssertion: (caseId) => mapAssertions(caseId, (list) => [...list, { id: newAssertionId(), toolName: "", arguments: [] }]),
    updateToolAssertion: (caseId, assertionId, changes) => mapAssertion(caseId, assertionId, (a) => ({ ...a, ...changes })),
    removeToolAssertion: (caseId, assertionId) => mapAssertions(caseId, (list) => list.filter((a) => a.id !== assertionId)),
    addToolAssertionArg: (caseId, assertionId) =>
      mapAssertion(caseId, assertionId, (a) => ({ ...a, arguments: [...a.arguments, { key: "", value: "" }] })),
    updateToolAssertionArg: (caseId, assertionId, index, key, value) =>
      mapAssertion(caseId, assertionId, (a) => ({ ...a, arguments: a.arguments.map((arg, i) => (i === index ? { key, value } : arg)) })),
    removeToolAssertionArg: (caseId, assertionId, index) =>
      mapAssertion(caseId, assertionId, (a) => ({ ...a, arguments: a.arguments.filter((_, i) => i !== index) })),
    setTestCaseStatus: (id, status) => mapCase(id, () => ({ status })),
    recordTestRun: (run, key = get().storageKey) => editLists(key, (lists) => withRun(lists, run)),
    clearAllTestCases: () => change({ testCases: [], selectedTestCaseId: null }),
    clearRunHistory: () => change({ runHistory: [] }),

    setCurrentProject: (project) => {
      if (get().storageKey !== null && project === get().currentProjectId) return;
      set({ currentProjectId: project });
      get().loadFromStorage(projectKey(project));
    },
    loadFromStorage: (key) => {
      try {
        const { testCases: cases, runHistory } = readLists(key);
        // No run outlives its page.
        const testCases = (cases ?? []).map((c) => (c.status === "running" ? { ...c, status: "idle" as const } : c));
        set({
          testCases, runHistory, storageKey: key, saveError: null,
          ...(cases === null ? { selectedTestCaseId: null } : {}),
        });
      } catch (error) {
        console.error("[TestCases] Failed to load from storage:", error instanceof Error ? error.message : String(error));
      }
    },
    saveToStorage: () => {
      if (get().storageKey === null) {
        const { testCases, runHistory } = get();
        get().loadFromStorage(projectKey(get().currentProjectId));
        const known = new Set(get().testCases.map((c) => c.id));
        set({
          testCases: [...get().testCases, ...testCases.filter((c) => !known.has(c.id))],
          runHistory: [...runHistory, ...get().runHistory].slice(0, RUN_HISTORY_LIMIT),
        });
      }
      const key = get().storageKey ?? projectKey(get().currentProjectId);
      const failure = writeLists(key, get());
      if (failure) console.error("[TestCases] Failed to save to storage:", failure);
      if (failure !== get().saveError) set({ saveError: failure });
    },
    selectTestCase: (selectedTestCaseId) => set({ selectedTestCaseId }),
    setIsGenerating: (isGenerating) => set({ isGenerating }),
    setShowResultsView: (showResultsView) => set({ showResultsView }),
  };
});
