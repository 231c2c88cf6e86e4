"use client";
import { useCallback, useState } from "react";
import { ConnectionState } from "./connection-state";
import { keepToolView, keptToolView, keptViewKey, type KeptToolView, type ToolViewState } from "./kept-tool-view";
import type { ListedTool } from "./tool-call";
import { ToolList } from "./tool-list";
import { ToolView } from "./tool-view";
import { useToolList } from "./use-tool-list";
import type { PreviewSize } from "./widget-preview";

const START_PREVIEW: PreviewSize = { device: "desktop", custom: 1024 };

interface Selected {
  tool: ListedTool;
  // The key its view is kept under, when it is kept.
  view: string | null;
  kept?: KeptToolView;
}

function keptSelection(): Selected | null {
  const key = keptViewKey();
  const kept = keptToolView(key);
  return kept ? { tool: kept.tool, view: kept.key, kept } : null;
}

// Lists the connected server's tools, and calls a chosen one through a form built from its schema.
export function ToolsPage() {
  const [search, setSearch] = useState("");
  // A page built afresh for the same HTTP tab shows the view it had.
  const [selected, setSelected] = useState<Selected | null>(keptSelection);
  // Each choice of a tool starts its view afresh.
  const [choice, setChoice] = useState(0);
  const [previewSize, setPreviewSize] = useState<PreviewSize>(START_PREVIEW);
  const back = useCallback(() => {
    keepToolView(null);
    setSelected(null);
  }, []);
  // The list empties at a switch; the chosen tool's view stays only while it is kept.
  const listCleared = useCallback(() => setSelected((s) => (s?.view && s.view === keptViewKey() ? s : null)), []);
  const { tools, loading, answered, load, failure, notice } = useToolList(listCleared);

  const choose = (tool: ListedTool) => {
    keepToolView(null);
    setSelected({ tool, view: keptViewKey() });
    setChoice((n) => n + 1);
  };

  if (selected) {
    const { tool, view, kept } = selected;
    const keep = view ? (state: ToolViewState) => keepToolView({ key: view, tool, ...state }) : undefined;
    return <ToolView key={choice} tool={tool} kept={kept} onKeep={keep} previewSize={previewSize} onPreviewSize={setPreviewSize} onBack={back} />;
  }
  return (
    <div className="flex min-h-screen" data-testid="tools-page">
      <main className="flex min-w-0 flex-1 flex-col">
        <header className="border-b border-foreground/10 px-6 py-4">
          <h1 className="text-xl font-semibold">Tool Configuration</h1>
        </header>
        <ConnectionState tools={tools} onSelect={choose} />
      </main>
      <ToolList tools={tools} loading={loading} answered={answered} search={search} onSearch={setSearch} onRefresh={() => void load()}
        onSelect={choose} failure={failure} notice={notice} />
    </div>
  );
}
