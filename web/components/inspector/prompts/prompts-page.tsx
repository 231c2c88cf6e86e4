"use client";
import { useCallback, useState } from "react";
import { useCopyMark } from "@/components/ui/use-copy-mark";
import { ANALYTICS_EVENTS, PAGE_NAMES, trackEvent } from "@/lib/analytics";
import { api, clearServerList, listLimitNotice, useServerList, useServerListLoads } from "@/lib/api";
import { useListSearch } from "@/lib/list-search";
import { errorText } from "@/lib/bridge";
import { useProjectTabStore } from "@/lib/stores";
import { ListColumn } from "../shared/list-column";
import { isProjectItem } from "../shared/project-item";
import { useAutoLoad } from "../shared/use-auto-load";
import { useToggleSet } from "../shared/use-toggle-set";
import { PromptDetail } from "./prompt-detail";
import { PromptRow } from "./prompt-row";
import { messagesCopyText, promptArguments, promptSearchTexts, runArguments, type Prompt, type PromptResult } from "./prompt-rules";

// A closed row of the list (title, then its arguments), with the space above it.
const PROMPT_ROW_PX = 58;

// The server's prompt templates: fill a prompt's arguments, run it, read and copy its messages.
export function PromptsPage() {
  const { items: prompts, loading, answered, failure, cut } = useServerList<Prompt>("prompts");
  const [search, setSearch] = useState("");
  const [selected, setSelected] = useState<string | null>(null);
  const [values, setValues] = useState<Record<string, string>>({});
  const [result, setResult] = useState<PromptResult | null>(null);
  const [executing, setExecuting] = useState(false);
  const expanded = useToggleSet();
  const { copied, copy: copyMessages } = useCopyMark<true>("Failed to copy to the clipboard:");

  const loadList = useServerListLoads();
  const load = useCallback(() => loadList("prompts"), [loadList]);

  const clear = useCallback(() => {
    clearServerList("prompts");
    setSelected(null);
    setResult(null);
  }, []);

  useAutoLoad(PAGE_NAMES.PROMPTS, () => void load(), clear);

  const run = async (prompt: Prompt) => {
    setExecuting(true);
    setResult(null);
    setSelected(prompt.name);
    trackEvent(ANALYTICS_EVENTS.PROMPT_EXECUTED, { prompt_name: prompt.name });
    const args = runArguments(prompt, values);
    try {
      const onProject = useProjectTabStore.getState().isAllMode && isProjectItem(prompt);
      const reply = onProject ? await api.executePromptOnProject(prompt.projectId!, prompt.name, args) : await api.executePrompt(prompt.name, args);
      setResult(reply as PromptResult);
    } catch (error) {
      console.error("Prompt execution failed:", errorText(error));
      setResult({ error: (error as { message?: string } | null)?.message || "Execution failed" });
    } finally {
      setExecuting(false);
    }
  };

  const copy = async () => {
    if (!result || !("messages" in result) || !Array.isArray(result.messages)) return;
    if (!(await copyMessages(messagesCopyText(result.messages), true))) return;
    trackEvent(ANALYTICS_EVENTS.PROMPT_RESULT_COPIED, { prompt: selected });
  };

  const filtered = useListSearch(prompts, promptSearchTexts, search);
  const onRowClick = (prompt: Prompt) => {
    setSelected(prompt.name);
    if (promptArguments(prompt).length > 0) expanded.toggle(prompt.name);
  };

  return (
    <main className="flex h-screen" data-testid="prompts-page">
      <ListColumn
        title="Prompts"
        count={filtered.length}
        searchLabel="Search prompts..."
        search={search}
        onSearchChange={setSearch}
        loading={loading}
        onRefresh={() => void load()}
        placeholderRows={3}
        placeholders={loading && prompts.length === 0}
        emptyText={answered ? (search ? "No matches found" : "No prompts available") : null}
        failure={failure && `Failed to load prompts: ${failure}`}
        notice={cut ? listLimitNotice("prompts", prompts.length, cut) : null}
        items={filtered}
        label="Prompts"
        rowHeight={PROMPT_ROW_PX}
        rowKey={(prompt, index) => `${prompt.projectId ?? ""}:${prompt.name}:${index}`}
        renderRow={(prompt) => (
          <PromptRow
            prompt={prompt}
            selected={prompt.name === selected}
            expanded={expanded.has(prompt.name)}
            executing={executing}
            values={values}
            onValueChange={(name, value) => setValues((held) => ({ ...held, [name]: value }))}
            onClick={() => onRowClick(prompt)}
            onRun={() => void run(prompt)}
          />
        )}
      />
      <PromptDetail prompt={prompts.find((p) => p.name === selected)} executing={executing} result={result} copied={copied !== null} onCopy={() => void copy()} />
    </main>
  );
}
