"use client";
import { ArrowRight, Box, X } from "lucide-react";
import { Badge, IconButton } from "@/components/ui";
import { useHomeFolder } from "@/lib/bridge";
import { projectSubtitle, projectTypeTags } from "@/lib/shell-logic/project-list";
import { timeSince } from "@/lib/shell-logic/time-since";
import type { ProjectRecord } from "@/lib/stores";

export function ProjectRow({ record, onOpen, onRemove }: { record: ProjectRecord; onOpen: () => void; onRemove: () => void }) {
  const since = timeSince(record.lastConnected);
  const home = useHomeFolder();
  return (
    <li data-testid="recent-project" className="group flex items-center gap-2 rounded-lg border border-foreground/10 px-3 hover:bg-foreground/5">
      <button type="button" onClick={onOpen} className="flex min-w-0 flex-1 items-center gap-3 py-3 text-left">
        <Box aria-hidden className="h-5 w-5 shrink-0 text-accent" />
        <span className="flex min-w-0 flex-1 flex-col">
          <span className="flex items-center gap-2">
            <span className="truncate text-sm font-medium">{record.name}</span>
            {projectTypeTags(record).map((tag) => <Badge key={tag}>{tag}</Badge>)}
          </span>
          <span className="truncate font-mono text-xs text-muted">{projectSubtitle(record, home)}</span>
        </span>
        {since && <span className="text-xs text-muted">{since}</span>}
      </button>
      <IconButton icon={X} label="Remove" size="sm" className="opacity-0 group-hover:opacity-100 focus-visible:opacity-100" onClick={onRemove} />
      <ArrowRight aria-hidden className="h-4 w-4 text-muted" />
    </li>
  );
}
