"use client";
import { useState } from "react";
import { Badge, Button } from "@/components/ui";
import { useStudioStore } from "@/lib/stores";
import { SubPanel, SwitchRow } from "./panel-parts";

// Edits a copy of the AI settings; only "Save" writes them to the store.
export function AiBehaviorPanel({ onBack }: { onBack: () => void }) {
  const studio = useStudioStore.getState();
  const [prompt, setPrompt] = useState(studio.chatSystemPrompt);
  const [temperature, setTemperature] = useState(studio.chatTemperature);
  const [approval, setApproval] = useState(studio.chatToolApproval);
  const [focus, setFocus] = useState(studio.guardrailsEnabled);
  const save = () => {
    const s = useStudioStore.getState();
    s.setGuardrailsEnabled(focus);
    s.setChatSystemPrompt(prompt);
    s.setChatTemperature(temperature);
    s.setChatToolApproval(approval);
    onBack();
  };
  return (
    <SubPanel title="AI Behavior" onBack={onBack}>
      <label className="flex flex-col gap-1 text-sm">
        System Prompt
        <textarea rows={4} value={prompt} onChange={(e) => setPrompt(e.target.value)}
          placeholder="You are a helpful assistant with access to MCP tools."
          className="rounded border border-foreground/20 bg-transparent p-2 text-sm" />
      </label>
      <label className="flex flex-col gap-1 text-sm">
        <span className="flex justify-between">Temperature <span>{temperature.toFixed(1)}</span></span>
        <input type="range" min={0} max={2} step={0.1} value={temperature} aria-label="Temperature"
          onChange={(e) => setTemperature(Number(e.target.value))} />
        <span className="text-xs text-muted">Lower values (0–0.3) for focused tasks, higher values (0.7–2.0) for creative tasks.</span>
      </label>
      <SwitchRow label="Tool Approval" checked={approval} onChange={setApproval}
        hint="With this on, the AI will ask for your permission before calling any tool." />
      <div className="flex flex-col gap-1">
        <SwitchRow label="Studio Focus Mode" checked={focus} onChange={setFocus}
          hint="AI will focus on MCP tools, widgets, and studio-related tasks only." />
        {focus && <Badge tone="success">Active</Badge>}
      </div>
      <div className="flex justify-end gap-2">
        <Button variant="secondary" size="sm" onClick={onBack}>Cancel</Button>
        <Button size="sm" onClick={save}>Save</Button>
      </div>
    </SubPanel>
  );
}
