"use client";
import { useEffect, useMemo, useState } from "react";
import { TabPanel, WindowedList } from "@/components/ui";
import { useTrafficLogStore } from "@/lib/mcp";
import { useProjectTabStore } from "@/lib/stores";
import { openTabOfConnection } from "./connection-tabs";
import { useToggleSet } from "../shared/use-toggle-set";
import { ALL, buildLogView, scopedCounts, type LogsTab, type LogViewEntry } from "./log-view";
import { DroppedRow, LogRow } from "./log-row";
import { LogsFilterBar, LOGS_TABS_ID } from "./logs-filter-bar";
import { LogsHeader } from "./logs-header";
import { useServerLog } from "./use-server-log";

const EMPTY_HINTS: Record<LogsTab, string> = {
  server: "Server logs will appear as they are generated",
  traffic: "MCP traffic will appear when requests are made",
  all: "Logs and traffic will appear here",
};

// What an empty list says when the filters hide every entry.
const noMatchHint = (search: string) =>
  (search.trim() === "" ? "No entry matches the chosen level or direction" : `No entry matches "${search.trim()}"`);

// A closed row: one line of text and badges.
const LOG_ROW_PX = 30;

// The row that counts the entries of a stream that the page let go.
interface DroppedNotice {
  id: string;
  source: "dropped";
  count: number;
  one: string;
  many: string;
}
type ListedRow = LogViewEntry | DroppedNotice;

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
  const droppedTraffic = useTrafficLogStore((s) => s.dropped);
  const opened = useToggleSet();

  useEffect(() => {
    if (httpView && tab === "server") setTab("traffic");
  }, [httpView, tab]);

  const scope = useMemo(() => ({ isAllMode, activePath: activeProject?.path ?? null, tabOfConnection: openTabOfConnection(tabs) }),
    [isAllMode, activeProject, tabs]);
  const visible = useMemo(
    () => buildLogView(server.entries, traffic, { tab, level, direction, project, search }, scope, server.start),
    [server.entries, server.start, traffic, tab, level, direction, project, search, scope],
  );
  // The counters count what the project scope covers, as the list does.
  const scoped = useMemo(() => scopedCounts(server.entries, traffic, scope, project), [server.entries, traffic, scope, project]);
  // Entries of the tab's sources that the level, direction or search hide.
  const filtered = (tab !== "traffic" && !httpView ? scoped.server : 0) + (tab !== "server" ? scoped.traffic : 0) > 0;

  const notices = useMemo(() => {
    const found: DroppedNotice[] = [];
    if (tab !== "traffic" && !httpView && server.dropped > 0) {
      found.push({ id: "dropped-server", source: "dropped", count: server.dropped, one: "server line", many: "server lines" });
    }
    if (tab !== "server" && droppedTraffic > 0) {
      found.push({ id: "dropped-traffic", source: "dropped", count: droppedTraffic, one: "traffic entry", many: "traffic entries" });
    }
    return found;
  }, [tab, httpView, server.dropped, droppedTraffic]);
  const rows = useMemo<ListedRow[]>(() => (notices.length > 0 ? [...notices, ...visible] : visible), [notices, visible]);
  // Each clearing of the server log starts its ids again: rows opened before stay behind.
  const rowKey = (row: ListedRow) => `${server.generation}:${row.id}`;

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
        counts={{ ...scoped, visible: visible.length }}
        streaming={streaming}
      />
      {httpView && tab !== "server" && <p className="mx-4 mt-3 rounded-md bg-blue-500/10 px-3 py-2 text-sm text-blue-600 dark:text-blue-400">{HTTP_LOGS_BANNER}</p>}
      {!httpView && server.error && <p role="alert" className="mx-4 mt-3 rounded-md bg-red-500/10 px-3 py-2 text-sm text-red-600 dark:text-red-400">{server.error}</p>}
      <TabPanel tabsId={LOGS_TABS_ID} value={tab} current={tab} className="flex min-h-0 flex-1 flex-col">
        {visible.length === 0 ? (
          <div className="overflow-auto">
            {notices.map((notice) => <DroppedRow key={notice.id} count={notice.count} one={notice.one} many={notice.many} />)}
            <div className="flex flex-col items-center gap-1 py-16 text-center" data-testid="logs-empty">
              <p className="font-medium">{filtered ? "No matching logs" : "No logs yet"}</p>
              <p className="text-sm text-muted [overflow-wrap:anywhere]">{filtered ? noMatchHint(search) : EMPTY_HINTS[tab]}</p>
            </div>
          </div>
        ) : (
          <WindowedList
            items={rows}
            rowKey={rowKey}
            rowHeight={LOG_ROW_PX}
            label="Log entries"
            data-testid="log-list"
            className="min-h-0 flex-1"
            followEnd={autoScroll}
            renderRow={(row) => row.source === "dropped" ? (
              <DroppedRow count={row.count} one={row.one} many={row.many} />
            ) : (
              <LogRow entry={row} showSource={tab === "all"} showProject={isAllMode || tab === "all"}
                open={opened.has(rowKey(row))} onToggle={() => opened.toggle(rowKey(row))} />
            )}
          />
        )}
      </TabPanel>
    </main>
  );
}
