"use client";
import dynamic from "next/dynamic";
import Link from "next/link";
import { RefreshCw } from "lucide-react";
import { useEffect, useState } from "react";
import { SignInRequired } from "@/components/auth/sign-in-required";
import { DeploymentEntry } from "@/components/deployment";
import { connectTab } from "@/components/project-shell";
import type { ListedTool } from "@/components/tools/tool-call";
import { Button, IconButton, Spinner } from "@/components/ui";
import { listLimitNotice, useServerList } from "@/lib/api";
import { connectAttemptText, establishingText } from "@/lib/shell-logic/connect-attempt";
import { asksForSignIn } from "@/lib/oauth/challenge";
import { useProjectTabStore } from "@/lib/stores";
import { CANVAS_TOOL_LIMIT } from "./canvas-layout";
import { ToolExecutor } from "./tool-executor";
import { useCanvasLists } from "./use-canvas-lists";

const LOADING_LISTS = "Loading tools, resources, and prompts...";

// "tools", "tools and prompts", "tools, resources, and prompts".
const namesText = (names: readonly string[]) =>
  names.length < 2 ? names.join("") : `${names.slice(0, -1).join(", ")}${names.length > 2 ? "," : ""} and ${names.at(-1)}`;

function Notice({ title, children }: { title: string; children?: React.ReactNode }) {
  return (
    <div className="flex flex-col items-center gap-2 py-24 text-center">
      <h2 className="text-lg font-semibold">{title}</h2>
      {children}
    </div>
  );
}

// The graph code is fetched when the page opens, while the project connects; until it is there the
// placeholder says what is coming rather than staying blank.
const loadGraph = () => import("./tools-canvas");
const ToolsCanvas = dynamic(loadGraph, {
  ssr: false,
  loading: () => (
    <div className="h-[600px] w-full rounded-lg bg-zinc-500/5" data-testid="canvas-placeholder">
      <Notice title={LOADING_LISTS} />
    </div>
  ),
});

export function CanvasPage() {
  const tab = useProjectTabStore((s) => s.tabs.find((t) => t.id === s.activeTabId) ?? null);
  const allMode = useProjectTabStore((s) => s.isAllMode);
  const anyConnected = useProjectTabStore((s) => s.tabs.some((t) => t.isConnected));
  const toolList = useServerList<ListedTool>("tools");
  const resourceList = useServerList("resources");
  const promptList = useServerList("prompts");
  const { items: tools } = toolList;
  const { items: resources } = resourceList;
  const { items: prompts } = promptList;
  const lists = [["tools", toolList], ["resources", resourceList], ["prompts", promptList]] as const;
  // The graph draws what has arrived: only while every list loads with none held yet does the
  // whole canvas wait. The lists still loading are named above the graph.
  const total = tools.length + resources.length + prompts.length;
  const loadingNames = lists.filter(([, list]) => list.loading).map(([name]) => name);
  const nothingYet = loadingNames.length === lists.length && total === 0;
  // Why a list is missing from the graph (its load failed), and which lists the server offered
  // only in part.
  const failed = lists.filter(([, list]) => list.failure !== null).map(([name, list]) => `Failed to load ${name}: ${list.failure}`);
  const cuts = lists.flatMap(([name, list]) => (list.cut ? [listLimitNotice(name, list.items.length, list.cut)] : []));
  const nothingToShow = failed.length > 0 && loadingNames.length === 0 && total === 0;
  const connected = allMode ? anyConnected : Boolean(tab?.isConnected);
  const reload = useCanvasLists(connected);
  const [executing, setExecuting] = useState<ListedTool | null>(null);
  useEffect(() => void loadGraph(), []);

  let body: React.ReactNode;
  const connecting = !allMode && Boolean(tab?.isConnecting);
  if (connecting && tab) {
    const attempt = connectAttemptText(tab);
    body = (
      <Notice title="Connecting...">
        <p className="text-sm text-zinc-500">{establishingText(tab)}</p>
        {attempt && <p className="text-xs text-zinc-500" data-testid="connect-attempt">{attempt}</p>}
      </Notice>
    );
  } else if (connected && nothingYet) {
    body = <Notice title={LOADING_LISTS} />;
  } else if (connected && tools.length > CANVAS_TOOL_LIMIT) {
    body = (
      <Notice title="Canvas Unavailable">
        <p className="max-w-md text-sm text-zinc-500">
          This project has {tools.length} tools. The canvas view is limited to 20 tools for performance reasons. Use the <Link href="/tools" className="underline">Tools</Link> page for a complete list and execution.
        </p>
      </Notice>
    );
  } else if (connected && nothingToShow) {
    body = (
      <Notice title="Nothing to Show">
        {failed.map((text) => <p key={text} role="alert" data-testid="canvas-list-failure" className="max-w-xl text-sm text-red-500 [overflow-wrap:anywhere]">{text}</p>)}
      </Notice>
    );
  } else if (connected) {
    body = (
      <ToolsCanvas tools={tools} resources={resources} prompts={prompts} onToolClick={(t) => setExecuting(t as ListedTool)}
        onResourceClick={(r) => console.log("Resource clicked:", r.uri)} onPromptClick={(p) => console.log("Prompt clicked:", p.name)} />
    );
  } else if (tab && asksForSignIn(tab)) {
    body = <div className="flex justify-center py-24"><SignInRequired tab={tab} /></div>;
  } else if (tab?.connectionError) {
    body = (
      <Notice title="Connection Failed">
        <p className="whitespace-pre-line break-words text-sm text-zinc-500" data-testid="connection-error">{tab.connectionError}</p>
        <Button onClick={() => void connectTab(tab.id)}>Retry Connection</Button>
      </Notice>
    );
  } else {
    body = <Notice title="Disconnected"><p className="text-sm text-zinc-500">Select a QuellWork project to view tools, resources, and prompts</p></Notice>;
  }

  return (
    <div className="flex h-screen flex-col" data-testid="canvas-page">
      <header className="flex items-center gap-3 border-b border-zinc-500/20 px-4 py-3">
        <h1 className="text-lg font-semibold">App Canvas</h1>
        <div className="ml-auto flex items-center gap-2">
          {tab?.isConnected && !allMode && <DeploymentEntry localProjectPath={tab.project.path} />}
          <IconButton icon={RefreshCw} label="Refresh" size="sm" onClick={() => void reload()} />
        </div>
      </header>
      {connected && !connecting && !nothingYet && !nothingToShow && (loadingNames.length > 0 || failed.length > 0 || cuts.length > 0) && (
        <div className="border-b border-zinc-500/20 px-4 py-2">
          {loadingNames.length > 0 && (
            <p role="status" data-testid="canvas-lists-loading" className="flex items-center gap-2 text-sm text-zinc-500">
              <Spinner className="h-3.5 w-3.5" />Loading {namesText(loadingNames)}...
            </p>
          )}
          {failed.map((text) => <p key={text} role="alert" data-testid="canvas-list-failure" className="text-sm text-red-500 [overflow-wrap:anywhere]">{text}</p>)}
          {cuts.map((text) => <p key={text} data-testid="list-limit-notice" className="text-xs text-zinc-500">{text}</p>)}
        </div>
      )}
      <main className="min-h-0 flex-1">{body}</main>
      {executing && <ToolExecutor tool={executing} onClose={() => setExecuting(null)} />}
    </div>
  );
}
