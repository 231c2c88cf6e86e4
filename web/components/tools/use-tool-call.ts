"use client";
import { useCallback, useMemo, useState } from "react";
import { activeCredentials, studioFirstCredentials, type ToolCredentials } from "@/lib/widgets";
import { useProjectTabStore } from "@/lib/stores";
import { callingTabId, callListedTool, keepReturnedToken, type ListedTool } from "./tool-call";
import { ToolViewRecord, useToolViewField } from "./kept-tool-view";
import { CANVAS_EXECUTOR_FORM, formFields, readForm, TOOLS_PAGE_FORM, type FormRules } from "./tool-form";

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
// The state is `view`'s (a kept view's record, whose call may end after the page was built afresh),
// else the form's own.
export function useToolCall(tool: ListedTool, rules: ToolCallRules = TOOLS_PAGE_RULES, view?: ToolViewRecord) {
  const allMode = useProjectTabStore((s) => s.isAllMode);
  const activePath = useProjectTabStore((s) => s.tabs.find((t) => t.id === s.activeTabId)?.project.path);
  const fields = useMemo(() => formFields(tool.inputSchema, rules.form), [tool, rules]);
  const [own] = useState(() => new ToolViewRecord(tool, null));
  const record = view ?? own;
  const [values, setValues] = useToolViewField(record, "values");
  const [result, setResult] = useToolViewField(record, "result");
  const [executing, setExecuting] = useToolViewField(record, "executing");
  const { args, problems } = useMemo(() => readForm(fields, values), [fields, values]);
  const sendable = Object.keys(problems).length === 0;
  const setValue = useCallback((name: string, value: unknown) => setValues((v) => ({ ...v, [name]: value })), [setValues]);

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

  return { allMode, activePath, record, fields, values, setValue, args, problems, sendable, result, setResult, executing, call };
}
