"use client";
import { Loader2 } from "lucide-react";
import { ClippedText, classNames, SearchField } from "@/components/ui";
import type { TaskRecord } from "@/lib/tasks";
import { capitalize } from "../shared/capitalize";
import { RelativeTime } from "./relative-time";
import { shownStatusMessage, STATUS_FILTERS, type StatusFilter } from "./task-rules";
import { TaskStatusBadge } from "./task-status-badge";

interface TaskListProps {
  tasks: TaskRecord[];
  counts: Record<StatusFilter, number>;
  filter: StatusFilter;
  onFilterChange: (filter: StatusFilter) => void;
  search: string;
  onSearchChange: (text: string) => void;
  selectedId: string | null;
  onSelect: (taskId: string) => void;
  refreshing: ReadonlySet<string>;
}

export function TaskList({ tasks, counts, filter, onFilterChange, search, onSearchChange, selectedId, onSelect, refreshing }: TaskListProps) {
  return (
    <aside className="flex w-[380px] min-w-[320px] shrink-0 flex-col border-l border-foreground/10" data-testid="task-list">
      <div className="space-y-3 border-b border-foreground/10 p-4">
        <SearchField label="Search..." value={search} onChange={onSearchChange} />
        <div className="flex flex-wrap gap-1">
          {STATUS_FILTERS.map((status) => (
            <button
              key={status}
              type="button"
              aria-pressed={filter === status}
              onClick={() => onFilterChange(status)}
              className={classNames("rounded-md px-2 py-1 text-xs", filter === status ? "bg-accent text-white" : "bg-foreground/5 hover:bg-foreground/10")}
            >
              {capitalize(status)} ({counts[status]})
            </button>
          ))}
        </div>
      </div>
      <div className="min-h-0 flex-1 overflow-auto p-2">
        {tasks.length === 0 ? (
          <p className="py-8 text-center text-sm text-muted">{search || filter !== "all" ? "No matches" : "No tasks"}</p>
        ) : (
          <ul className="space-y-1">
            {tasks.map((task) => (
              <li key={`${task.projectPath ?? ""}:${task.taskId}`}>
                <button
                  type="button"
                  data-testid="task-row"
                  aria-current={task.taskId === selectedId || undefined}
                  onClick={() => onSelect(task.taskId)}
                  className={classNames("w-full rounded-md border px-3 py-2 text-left", task.taskId === selectedId ? "border-accent bg-accent/5" : "border-transparent hover:bg-foreground/5")}
                >
                  <p className="flex items-center gap-2 text-sm font-medium">
                    <ClippedText text={task.toolName} />
                    {refreshing.has(task.taskId) && <Loader2 aria-label="Refreshing" className="h-3 w-3 animate-spin" />}
                    <span className="ml-auto"><TaskStatusBadge status={task.status} /></span>
                  </p>
                  <p className="truncate text-xs text-muted">{shownStatusMessage(task) ?? <RelativeTime timestamp={task.lastUpdatedAt ?? task.createdAt} />}</p>
                  {task.projectName && <ClippedText as="p" text={task.projectName} className="text-xs text-muted" />}
                </button>
              </li>
            ))}
          </ul>
        )}
      </div>
    </aside>
  );
}
