"use client";
import { SearchField, Tabs, type TabItem } from "@/components/ui";
import { SelectList, type SelectChoice } from "../shared/select-list";
import { ALL, type LogsTab } from "./log-view";

export const LOGS_TABS_ID = "logs";

const ALL_TABS: ReadonlyArray<TabItem<LogsTab>> = [
  { id: "all", label: "All" },
  { id: "server", label: "Server Logs" },
  { id: "traffic", label: "Traffic" },
];
const TRAFFIC_ONLY = ALL_TABS.filter((tab) => tab.id === "traffic");

const LEVELS: SelectChoice[] = [
  { value: ALL, label: "All Levels" },
  { value: "info", label: "Info" },
  { value: "warn", label: "Warn" },
  { value: "error", label: "Error" },
  { value: "debug", label: "Debug" },
];

const DIRECTIONS: SelectChoice[] = [
  { value: ALL, label: "All Directions" },
  { value: "request", label: "Requests" },
  { value: "response", label: "Responses" },
];

interface LogsFilterBarProps {
  httpView: boolean;
  tab: LogsTab;
  onTabChange: (tab: LogsTab) => void;
  search: string;
  onSearchChange: (text: string) => void;
  level: string;
  onLevelChange: (level: string) => void;
  direction: string;
  onDirectionChange: (direction: string) => void;
  // The projects to choose from; null when there is no project list.
  projectChoices: SelectChoice[] | null;
  project: string;
  onProjectChange: (path: string) => void;
  counts: { server: number; traffic: number; visible: number };
  streaming: boolean;
}

export function LogsFilterBar(props: LogsFilterBarProps) {
  const { httpView, tab, counts } = props;
  return (
    <div className="flex flex-wrap items-center gap-3 border-b border-foreground/10 px-4 py-2">
      <Tabs id={LOGS_TABS_ID} label="Log sources" tabs={httpView ? TRAFFIC_ONLY : ALL_TABS} value={tab} onChange={props.onTabChange} className="border-b-0" />
      <SearchField label="Search logs..." value={props.search} onChange={props.onSearchChange} className="h-9 w-56" />
      {tab !== "traffic" && !httpView && <SelectList label="Level" value={props.level} choices={LEVELS} onChange={props.onLevelChange} />}
      {tab !== "server" && <SelectList label="Direction" value={props.direction} choices={DIRECTIONS} onChange={props.onDirectionChange} />}
      {props.projectChoices && (
        <SelectList label="Project" value={props.project} choices={[{ value: ALL, label: "All Projects" }, ...props.projectChoices]} onChange={props.onProjectChange} />
      )}
      <div className="ml-auto flex items-center gap-3 text-xs text-muted" data-testid="log-counts">
        {!httpView && <span>Server: {counts.server}</span>}
        <span>Traffic: {counts.traffic}</span>
        <span>Showing: {counts.visible}</span>
        {!httpView && (
          <span className="flex items-center gap-1">
            <span aria-hidden className={`h-2 w-2 rounded-full ${props.streaming ? "bg-green-500" : "bg-foreground/30"}`} />
            {props.streaming ? "Live" : "Paused"}
          </span>
        )}
      </div>
    </div>
  );
}
