"use client";
import { useCallback, useMemo, useState } from "react";
import { activeCredentials, studioFirstCredentials, type ToolCredentials } from "@/components/widgets";
import { useProjectTabStore } from "@/lib/stores";
import { callingTabId, callListedTool, keepReturnedToken, type ListedTool } from "./tool-call";
import { CANVAS_EXECUTOR_FORM, formFields, readForm, TOOLS_PAGE_FORM, type FormRules, type FormValues } from "./tool-form";

// What a form of a tool decides on its own: its fields' rules and the credentials of a call that
// is not a project tool's.
export interface ToolCallRules {
  form: FormRules;
  credentials: () => ToolCredentials;
}

export const TOOLS_PAGE_RULES: ToolCallRules = { form: TOOLS_PAGE_FORM, credentials: activeCredentials };
export const CANVAS_EXECUTOR_RULES: ToolCallRules = { form: CANVAS_EXECUTOR_FORM, credentials: studioFirstCredentials };

export interface ToolCallOutcome {
  reply: (reply: Record<string, unknown>) => void;
  failed: (error: unknown) => void;
}

// A tool's form values, its last result and the call itself: `call` runs the tool with the form's
// arguments, is `executing` meanwhile, and keeps a returned token on the tab that served the call.
// While a field's text cannot be sent (`problems`), `call` sends nothing and answers false.
// `initial`: the values and result a view had before it was built afresh.
export function useToolCall(tool: ListedTool, rules: ToolCallRules = TOOLS_PAGE_RULES, initial?: { values: FormValues; result: unknown }) {
  const allMode = useProjectTabStore((s) => s.isAllMode);
  const activePath = useProjectTabStore((s) => s.tabs.find((t) => t.id === s.activeTabId)?.project.path);
  const fields = useMemo(() => formFields(tool.inputSchema, rules.form), [tool, rules]);
  const [values, setValues] = useState<FormValues>(initial?.values ?? {});
  const [result, setResult] = useState<unknown>(initial?.result);
  const [executing, setExecuting] = useState(false);
  const { args, problems } = useMemo(() => readForm(fields, values), [fields, values]);
  const sendable = Object.keys(problems).length === 0;
  const setValue = useCallback((name: string, value: unknown) => setValues((v) => ({ ...v, [name]: value })), []);

  const call = async (outcome: ToolCallOutcome): Promise<boolean> => {
    if (!sendable) return false;
    setExecuting(true);
    const tabId = callingTabId(tool, allMode);
    try {
      const reply = await callListedTool(tool, args, allMode, rules.credentials);
      outcome.reply(reply);
      keepReturnedToken(reply, tabId);
    } catch (error) {
      outcome.failed(error);
    } finally {
      setExecuting(false);
    }
    return true;
  };

  return { allMode, activePath, fields, values, setValue, args, problems, sendable, result, setResult, executing, call };
}
