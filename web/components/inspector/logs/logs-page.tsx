"use client";
import { useEffect, useMemo, useRef, useState } from "react";
import { TabPanel } from "@/components/ui";
import { useTrafficLogStore } from "@/lib/mcp";
import { useProjectTabStore } from "@/lib/stores";
import { openTabOfConnection } from "./connection-tabs";
import { ALL, buildLogView, type LogsTab } from "./log-view";
import { LogRow } from "./log-row";
import { LogsFilterBar, LOGS_TABS_ID } from "./logs-filter-bar";
import { LogsHeader } from "./logs-header";
import { useServerLog } from "./use-server-log";

const EMPTY_HINTS: Record<LogsTab, string> = {
  server: "Server logs will appear as they are generated",
  traffic: "MCP traffic will appear when requests are made",
  all: "Logs and traffic will appear here",
};

export const HTTP_LOGS_BANNER = "Server logs are not available for HTTP connections. MCP request/response traffic is shown below.";

// The server log of stdio servers and the MCP traffic, merged into one time-ordered list.
export function LogsPage() {
  const isAllMode = useProjectTabStore((s) => s.isAllMode);
  const activeProject = useProjectTabStore((s) => s.project);
  const tabs = useProjectTabStore((s) => s.tabs);
  const connectedTabs = useMemo(() => tabs.filter((t) => t.isConnected), [tabs]);
  const httpView = !isAllMode && activeProject?.connectionType === "http";

  const [streaming, setStreaming] = useState(true);
  const [tab, setTab] = useState<LogsTab>(httpView ? "traffic" : "all");
  const [search, setSearch] = useState("");
  const [level, setLevel] = useState(ALL);
  const [direction, setDirection] = useState(ALL);
  const [project, setProject] = useState(ALL);
  const [autoScroll, setAutoScroll] = useState(true);

  const server = useServerLog(streaming && !httpView);
  const traffic = useTrafficLogStore((s) => s.entries);

  useEffect(() => {
    if (httpView && tab === "server") setTab("traffic");
  }, [httpView, tab]);

  const visible = useMemo(
    () => buildLogView(server.entries, traffic, { tab, level, direction, project, search }, {
      isAllMode, activePath: activeProject?.path ?? null, tabOfConnection: openTabOfConnection(tabs),
    }),
    [server.entries, traffic, tab, level, direction, project, search, isAllMode, activeProject, tabs],
  );

  const list = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (autoScroll && list.current) list.current.scrollTop = list.current.scrollHeight;
  }, [autoScroll, server.entries, traffic]);

  return (
    <main className="flex h-screen flex-col" data-testid="logs-page">
      <LogsHeader
        connectionType={isAllMode ? null : activeProject?.connectionType ?? "zandor"}
        httpView={httpView}
        streaming={streaming}
        onStreamingChange={setStreaming}
        autoScroll={autoScroll}
        onAutoScrollChange={setAutoScroll}
        visible={visible}
        onClear={() => void server.clear()}
      />
      <LogsFilterBar
        httpView={httpView}
        tab={tab}
        onTabChange={setTab}
        search={search}
        onSearchChange={setSearch}
        level={level}
        onLevelChange={setLevel}
        direction={direction}
        onDirectionChange={setDirection}
        projectChoices={isAllMode && connectedTabs.length > 1 ? connectedTabs.map((t) => ({ value: t.project.path, label: t.project.name })) : null}
        project={project}
        onProjectChange={setProject}
        counts={{ server: server.entries.length, traffic: traffic.length, visible: visible.length }}
        streaming={streaming}
      />
      {httpView && tab !== "server" && <p className="mx-4 mt-3 rounded-md bg-blue-500/10 px-3 py-2 text-sm text-blue-600 dark:text-blue-400">{HTTP_LOGS_BANNER}</p>}
      {!httpView && server.error && <p role="alert" className="mx-4 mt-3 rounded-md bg-red-500/10 px-3 py-2 text-sm text-red-600 dark:text-red-400">{server.error}</p>}
      <div ref={list} className="min-h-0 flex-1 overflow-auto">
        <TabPanel tabsId={LOGS_TABS_ID} value={tab} current={tab}>
          {visible.length === 0 ? (
            <div className="flex flex-col items-center gap-1 py-16 text-center">
              <p className="font-medium">No logs yet</p>
              <p className="text-sm text-muted">{EMPTY_HINTS[tab]}</p>
            </div>
          ) : (
            <ul data-testid="log-list">
              {visible.map((entry) => (
                <LogRow key={entry.id} entry={entry} showSource={tab === "all"} showProject={isAllMode || tab === "all"} />
              ))}
            </ul>
          )}
        </TabPanel>
      </div>
    </main>
  );
}
