"use client";
import { ArrowUp, ChevronRight, File, Folder, FolderGit2, Home } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { Badge, Button, classNames, Spinner } from "@/components/ui";
import { browseDirectory, getHomeDir, isDesktopShell } from "@/lib/bridge";
import type { DirectoryEntry } from "@/lib/bridge";
import {
  ADD_SERVER_QUICK_LOCATIONS, browseErrorText, expandHome, sortDirectoryEntries, WIZARD_QUICK_LOCATIONS,
} from "@/lib/shell-logic";

// "project": pick a framework project folder (the add-server dialog). "parent": the folder shown
// is the choice (the create and generate wizards); projects cannot be entered, files are dimmed.
export type FolderBrowserMode = "project" | "parent";

export interface FolderBrowserProps {
  mode: FolderBrowserMode;
  // The chosen project folder ("project" mode), or null when none is.
  onSelectProject?: (entry: DirectoryEntry | null) => void;
  // The folder shown, after each listing that worked.
  onLocationChange?: (path: string) => void;
  className?: string;
}

// Lists folders through the backend, starting at the home folder ("/" when it is not known).
// Outside the desktop application it lists nothing and asks the backend nothing.
export function FolderBrowser({ mode, onSelectProject, onLocationChange, className }: FolderBrowserProps) {
  const [currentPath, setCurrentPath] = useState<string | null>(null);
  const [parentPath, setParentPath] = useState<string | null>(null);
  const [entries, setEntries] = useState<DirectoryEntry[]>([]);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [selected, setSelected] = useState<string | null>(null);
  // Only the latest listing is shown when the user moves faster than the backend answers.
  const latest = useRef(0);
  const callbacks = useRef({ onSelectProject, onLocationChange });
  callbacks.current = { onSelectProject, onLocationChange };

  const select = useCallback((entry: DirectoryEntry | null) => {
    setSelected(entry?.path ?? null);
    callbacks.current.onSelectProject?.(entry);
  }, []);

  const browse = useCallback(async (path: string) => {
    if (!isDesktopShell()) return;
    const request = ++latest.current;
    setLoading(true);
    setError(null);
    select(null);
    try {
      const listing = await browseDirectory(path);
      if (request !== latest.current) return;
      setCurrentPath(listing.current_path);
      setParentPath(listing.parent_path);
      setEntries(sortDirectoryEntries(listing.contents));
      callbacks.current.onLocationChange?.(listing.current_path);
    } catch (failure) {
      if (request !== latest.current) return;
      setEntries([]);
      setError(browseErrorText(failure));
    } finally {
      if (request === latest.current) setLoading(false);
    }
  }, [select]);

  const browseHome = useCallback(async () => {
    if (!isDesktopShell()) return;
    let home = "/";
    try {
      home = await getHomeDir();
    } catch {
      // browse the root instead
    }
    await browse(home);
  }, [browse]);

  const goTo = useCallback(async (location: string) => {
    if (!isDesktopShell()) return;
    let home: string;
    try {
      home = await getHomeDir();
    } catch {
      return;
    }
    await browse(expandHome(location, home));
  }, [browse]);

  useEffect(() => {
    void browseHome();
  }, [browseHome]);

  const choose = (entry: DirectoryEntry) => {
    if (!entry.is_dir) return;
    if (entry.is_zandor_project) {
      if (mode === "project") select(entry);
      return;
    }
    void browse(entry.path);
  };

  const locations = mode === "project" ? ADD_SERVER_QUICK_LOCATIONS : WIZARD_QUICK_LOCATIONS;
  return (
    <div className={classNames("flex flex-col gap-3", className)}>
      <div className="flex items-center gap-2">
        {parentPath && (
          <Button size="sm" icon={ArrowUp} onClick={() => void browse(parentPath)}>Go up</Button>
        )}
        <code className="min-w-0 flex-1 truncate rounded-md bg-foreground/5 px-2 py-1.5 text-xs" title={currentPath ?? "~"}>
          {currentPath ?? "~"}
        </code>
        <Button size="sm" icon={Home} onClick={() => void browseHome()}>Home</Button>
      </div>
      <div className="flex flex-wrap gap-1.5" role="group" aria-label="Quick locations">
        {locations.map((location) => (
          <Button key={location.label} size="sm" variant="ghost" onClick={() => void goTo(location.path)}>
            {location.label}
          </Button>
        ))}
      </div>
      <div className="min-h-48 rounded-lg border border-foreground/10" aria-busy={loading}>
        {loading ? (
          <div className="flex justify-center p-6"><Spinner label="Loading..." /></div>
        ) : error ? (
          <p role="alert" className="p-4 text-sm text-red-500">{error}</p>
        ) : entries.length === 0 ? (
          <p className="p-4 text-center text-sm text-muted">Empty directory</p>
        ) : (
          <ul className="max-h-72 overflow-y-auto py-1">
            {entries.map((entry) => (
              <FolderRow key={entry.path} entry={entry} mode={mode} selected={entry.path === selected} onChoose={choose} />
            ))}
          </ul>
        )}
      </div>
    </div>
  );
}

function FolderRow({ entry, mode, selected, onChoose }: {
  entry: DirectoryEntry;
  mode: FolderBrowserMode;
  selected: boolean;
  onChoose: (entry: DirectoryEntry) => void;
}) {
  const enterable = entry.is_dir && !entry.is_zandor_project;
  const selectable = mode === "project" && entry.is_zandor_project;
  const Icon = !entry.is_dir ? File : entry.is_zandor_project ? FolderGit2 : Folder;
  return (
    <li>
      <button
        type="button"
        onClick={() => onChoose(entry)}
        aria-pressed={selectable ? selected : undefined}
        className={classNames(
          "flex w-full items-center gap-2 px-3 py-1.5 text-left text-sm hover:bg-foreground/5",
          selected && "bg-accent/15 text-accent",
          mode === "parent" && !entry.is_dir && "opacity-50",
        )}
      >
        <Icon aria-hidden className="h-4 w-4 shrink-0 text-muted" />
        <span className="min-w-0 flex-1 truncate">{entry.name}</span>
        {mode === "project" && entry.is_zandor_project && <Badge tone="accent">QuellWork</Badge>}
        {enterable && <ChevronRight aria-hidden className="h-4 w-4 text-muted" />}
      </button>
    </li>
  );
}
