"use client";
import { useCallback, useState } from "react";
import { ConnectionState } from "./connection-state";
import { keptToolView, keptViewKey, letKeptToolViewGo, newToolView, type ToolViewRecord } from "./kept-tool-view";
import type { ListedTool } from "./tool-call";
import { ToolList } from "./tool-list";
import { ToolView } from "./tool-view";
import { useToolList } from "./use-tool-list";
import type { PreviewSize } from "./widget-preview";

const START_PREVIEW: PreviewSize = { device: "desktop", custom: 1024 };

const keptSelection = () => keptToolView(keptViewKey());

// Lists the connected server's tools, and calls a chosen one through a form built from its schema.
export function ToolsPage() {
  const [search, setSearch] = useState("");
  // A page built afresh for the same HTTP tab shows the view it had.
  const [selected, setSelected] = useState<ToolViewRecord | null>(keptSelection);
  // Each choice of a tool starts its view afresh.
  const [choice, setChoice] = useState(0);
  const [previewSize, setPreviewSize] = useState<PreviewSize>(START_PREVIEW);
  const back = useCallback(() => {
    letKeptToolViewGo();
    setSelected(null);
  }, []);
  // The list empties at a switch; the chosen tool's view stays only while it is kept.
  const listCleared = useCallback(() => setSelected((s) => (s?.key && s.key === keptViewKey() ? s : null)), []);
  const { tools, loading, answered, load, failure, notice } = useToolList(listCleared);

  const choose = (tool: ListedTool) => {
    setSelected(newToolView(tool));
    setChoice((n) => n + 1);
  };

  if (selected) {
    return <ToolView key={choice} view={selected} previewSize={previewSize} onPreviewSize={setPreviewSize} onBack={back} />;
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
