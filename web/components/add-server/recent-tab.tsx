"use client";
import { Box, Globe, Terminal, X } from "lucide-react";
import { Badge, IconButton } from "@/components/ui";
import { connectionTypeLabel, connectionTypeOf } from "@/lib/shell-logic";
import { useProjectTabStore, type ProjectRecord } from "@/lib/stores";

const ICONS = { http: Globe, stdio: Terminal, zandor: Box };

function localDate(iso: string): string {
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? "" : date.toLocaleDateString();
}

// Recent projects that are not open in a tab.
export function RecentTab({ onConnect }: { onConnect: (record: ProjectRecord) => void }) {
  const recent = useProjectTabStore((s) => s.recentProjects);
  const tabs = useProjectTabStore((s) => s.tabs);
  const removeRecentProject = useProjectTabStore((s) => s.removeRecentProject);
  const open = new Set(tabs.map((t) => t.project.path));
  const rows = recent.filter((r) => !open.has(r.path));

  if (rows.length === 0) {
    return (
      <div className="py-10 text-center">
        <p className="text-sm font-medium">No recent projects</p>
        <p className="text-xs text-muted">Projects you connect to will appear here</p>
      </div>
    );
  }
  return (
    <ul className="flex flex-col gap-1">
      {rows.map((record) => {
        const Icon = ICONS[connectionTypeOf(record)];
        return (
          <li key={record.path} className="group flex items-center gap-2 rounded-md px-2 hover:bg-foreground/5">
            <button type="button" onClick={() => onConnect(record)} className="flex min-w-0 flex-1 items-center gap-3 py-2 text-left">
              <Icon aria-hidden className="h-4 w-4 shrink-0 text-muted" />
              <Badge>{connectionTypeLabel(record)}</Badge>
              <span className="min-w-0 flex-1 truncate text-sm">{record.name}</span>
              <span className="text-xs text-muted">{localDate(record.lastConnected)}</span>
            </button>
            <IconButton
              icon={X}
              label="Remove from recent"
              size="sm"
              className="opacity-0 group-hover:opacity-100 focus-visible:opacity-100"
              onClick={() => removeRecentProject(record.path)}
            />
          </li>
        );
      })}
    </ul>
  );
}
