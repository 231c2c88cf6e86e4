"use client";
import { X } from "lucide-react";
import { Button } from "@/components/ui";
import { visibleNameText } from "@/lib/visible-name";
import type { ChatTool } from "@/lib/gateway";
import { useStudioStore } from "@/lib/stores";
import { useTestCaseStore, type TestCase } from "@/lib/test-cases";

const FIELD = "rounded border border-foreground/20 bg-transparent px-2 py-1 text-sm";

const parameterDescription = (tool: ChatTool | undefined, key: string) => {
  const schema = (tool?.inputSchema?.properties as Record<string, { description?: unknown }> | undefined)?.[key];
  return typeof schema?.description === "string" ? schema.description : "";
};

export function ToolAssertions({ testCase }: { testCase: TestCase }) {
  const tools = useStudioStore((s) => s.tools) as ChatTool[];
  const store = useTestCaseStore.getState();
  return (
    <div className="flex flex-col gap-2">
      <p className="text-sm font-medium">Tool Triggered</p>
      <p className="text-xs text-muted">Which tools should be called?</p>
      {testCase.expectedToolCalls.map((assertion) => {
        const tool = tools.find((t) => t.name === assertion.toolName);
        return (
          <div key={assertion.id} className="flex flex-col gap-2 rounded border border-foreground/10 p-2">
            <div className="flex gap-2">
              <select aria-label="Tool name" value={assertion.toolName} className={FIELD}
                onChange={(e) => store.updateToolAssertion(testCase.id, assertion.id, { toolName: e.target.value })}>
                <option value="">Select tool...</option>
                {tools.map((t) => <option key={t.name} value={t.name}>{visibleNameText(t.name)}</option>)}
              </select>
              <button aria-label="Remove tool assertion" onClick={() => store.removeToolAssertion(testCase.id, assertion.id)}><X className="h-4 w-4" /></button>
            </div>
            <p className="text-xs">Arguments</p>
            {assertion.arguments.map((arg, index) => {
              const description = parameterDescription(tool, arg.key);
              return (
                <div key={index} className="flex items-center gap-2">
                  <input placeholder="param name" value={arg.key} className={FIELD}
                    onChange={(e) => store.updateToolAssertionArg(testCase.id, assertion.id, index, e.target.value, arg.value)} />
                  <input placeholder="expected value" value={String(arg.value ?? "")} className={FIELD}
                    onChange={(e) => store.updateToolAssertionArg(testCase.id, assertion.id, index, arg.key, e.target.value)} />
                  {description && <span title={description} className="max-w-40 truncate text-xs text-muted">{description}</span>}
                  <button aria-label="Remove argument" onClick={() => store.removeToolAssertionArg(testCase.id, assertion.id, index)}><X className="h-4 w-4" /></button>
                </div>
              );
            })}
            <Button size="sm" variant="ghost" onClick={() => store.addToolAssertionArg(testCase.id, assertion.id)}>Add argument</Button>
          </div>
        );
      })}
      <Button size="sm" variant="secondary" onClick={() => store.addToolAssertion(testCase.id)}>Add expected tool call</Button>
    </div>
  );
}
