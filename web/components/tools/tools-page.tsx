"use client";
import { useCallback, useState } from "react";
import { useProjectTabStore } from "@/lib/stores";
import { ConnectionState } from "./connection-state";
import type { ListedTool } from "./tool-call";
import { ToolList } from "./tool-list";
import { ToolView } from "./tool-view";
import { useToolList } from "./use-tool-list";
import type { PreviewSize } from "./widget-preview";

const START_PREVIEW: PreviewSize = { device: "desktop", custom: 1024 };

// The view a tool was chosen in: an HTTP server's tab, which a refusal and a sign-in connect again
// while its tool's view stays with the values typed; null for any other (a project's sources
// reload its tools, whose view then starts afresh).
function keptViewKey(): string | null {
  const { tabs, activeTabId, isAllMode } = useProjectTabStore.getState();
  const tab = tabs.find((t) => t.id === activeTabId);
  return !isAllMode && tab?.project.connectionType === "http" ? `${tab.id}\n${tab.project.path}` : null;
}

// Lists the connected server's tools, and calls a chosen one through a form built from its schema.
export function ToolsPage() {
  const [search, setSearch] = useState("");
  const [selected, setSelected] = useState<{ tool: ListedTool; view: string | null } | null>(null);
  // Each choice of a tool starts its view afresh.
  const [choice, setChoice] = useState(0);
  const [previewSize, setPreviewSize] = useState<PreviewSize>(START_PREVIEW);
  const back = useCallback(() => setSelected(null), []);
  // The list empties at a switch; the chosen tool's view stays only while its view is kept.
  const listCleared = useCallback(() => setSelected((s) => (s?.view && s.view === keptViewKey() ? s : null)), []);
  const { tools, loading, answered, load, failure, notice } = useToolList(listCleared);

  const choose = (tool: ListedTool) => {
    setSelected({ tool, view: keptViewKey() });
    setChoice((n) => n + 1);
  };

  if (selected) {
    return <ToolView key={choice} tool={selected.tool} previewSize={previewSize} onPreviewSize={setPreviewSize} onBack={back} />;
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
