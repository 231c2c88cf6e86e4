"use client";
import { Button } from "@/components/ui";
import { trackEvent } from "@/lib/analytics";
import { useTestCaseStore, type ValidationMode } from "@/lib/test-cases";

const MODES: [ValidationMode, string, string][] = [
  ["tool-name", "Tool Name Only", "Pass if the correct tool was called (recommended)"],
  ["tool-name-args", "Tool + Arguments", "Pass if tool was called with matching arguments"],
  ["strict", "Strict", "All tools and arguments must match exactly"],
];

export function TestSettingsPanel({ mode, onMode }: { mode: ValidationMode; onMode: (mode: ValidationMode) => void }) {
  const clearHistory = () => {
    useTestCaseStore.getState().clearRunHistory();
    trackEvent("test_cases_history_cleared");
  };
  return (
    <div role="group" aria-label="Test Settings" className="flex flex-col gap-2 rounded border border-foreground/10 p-2 text-xs">
      <p className="font-semibold">Test Settings</p>
      <p>Validation Mode</p>
      {MODES.map(([id, name, line]) => (
        <label key={id} className="flex items-start gap-2">
          <input type="radio" name="validation-mode" checked={mode === id} onChange={() => onMode(id)} />
          <span><span className="block">{name}</span><span className="text-muted">{line}</span></span>
        </label>
      ))}
      <Button size="sm" variant="ghost" onClick={clearHistory}>Clear run history</Button>
    </div>
  );
}
