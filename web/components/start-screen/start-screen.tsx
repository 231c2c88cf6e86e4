"use client";
import { Filter, Plus, Sparkles } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { AddServerDialog } from "@/components/shared/on-demand-dialogs";
import { openProject } from "@/components/project-shell/project-flows";
import { SearchField, Tabs, classNames } from "@/components/ui";
import { filterProjects, projectListTab, type ConnectionFilter } from "@/lib/shell-logic/project-list";
import { platformName } from "@/lib/shell-logic/platform";
import { isSearchShortcut, searchShortcutModifier } from "@/lib/shell-logic/search-shortcut";
import { useProjectTabStore, type ProjectRecord } from "@/lib/stores";
import { ProjectRow } from "./project-row";
import { AccountControls, GenerateAppDialog, UpdateBannerPlace } from "./places";

const FILTERS: ReadonlyArray<{ value: ConnectionFilter; label: string }> = [
  { value: "all", label: "All" },
  { value: "stdio", label: "STDIO" },
  { value: "http", label: "HTTP" },
];

const LIST_TABS = [
  { id: "recent", label: "Recent Projects" },
  { id: "all", label: "All Projects" },
] as const;

// The launcher shown while no project tab is open.
export function StartScreen() {
  const recent = useProjectTabStore((s) => s.recentProjects);
  const removeRecentProject = useProjectTabStore((s) => s.removeRecentProject);
  const [search, setSearch] = useState("");
  const [filter, setFilter] = useState<ConnectionFilter>("all");
  const [listTab, setListTab] = useState<"recent" | "all">("recent");
  const [filterOpen, setFilterOpen] = useState(false);
  const [adding, setAdding] = useState(false);
  const [generating, setGenerating] = useState(false);
  const searchField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!isSearchShortcut(event)) return;
      event.preventDefault();
      searchField.current?.focus();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  const open = (record: ProjectRecord) => {
    setAdding(false);
    void openProject(record);
  };

  const filtered = filterProjects(recent, filter, search);
  const { rows, viewAll } = projectListTab(filtered, listTab);
  const narrowed = search.trim() !== "" || filter !== "all";

  return (
    <div className="flex min-h-screen flex-col">
      <header className="flex items-center justify-end gap-3 px-6 py-3">
        <AccountControls />
        <UpdateBannerPlace />
      </header>
      <main className="mx-auto flex w-full max-w-3xl flex-1 flex-col gap-6 px-6 pb-10">
        <div className="flex items-center gap-4">
          {/* eslint-disable-next-line @next/next/no-img-element */}
          <img src="/assets/in-app.png" alt="" className="h-12 w-12" />
          <div>
            <h1 className="text-2xl font-semibold">Zandor Studio</h1>
            <p className="text-sm text-muted">Enterprise MCP Launcher</p>
          </div>
        </div>
        <div className="grid grid-cols-2 gap-3">
          <LauncherCard title="Add Server" text="Add your MCP app to test locally" icon={Plus} onClick={() => setAdding(true)} />
          <LauncherCard title="Generate" text="Convert your API into MCP apps" icon={Sparkles} onClick={() => setGenerating(true)} />
        </div>
        <div className="flex items-center gap-2" onKeyDown={(event) => {
          // Escape in the search field clears it.
          if (event.key === "Escape" && event.target === searchField.current && search !== "") {
            event.preventDefault();
            setSearch("");
          }
        }}>
          <SearchField
            ref={searchField}
            value={search}
            onChange={setSearch}
            label="Search projects"
            placeholder="Search projects..."
            className="flex-1"
          >
            <kbd className="rounded border border-foreground/15 px-1.5 text-[10px] text-muted">
              {searchShortcutModifier(platformName())}K
            </kbd>
          </SearchField>
          <div className="relative">
            <button
              type="button"
              title="Filter by connection type"
              aria-label="Filter by connection type"
              aria-expanded={filterOpen}
              onClick={() => setFilterOpen(!filterOpen)}
              className={classNames(
                "flex h-10 w-10 items-center justify-center rounded-md border border-foreground/15",
                (filterOpen || filter !== "all") && "bg-accent/15 text-accent",
              )}
            >
              <Filter aria-hidden className="h-4 w-4" />
            </button>
            {filterOpen && (
              <ul role="menu" className="absolute right-0 z-10 mt-1 w-28 rounded-md border border-foreground/10 bg-background py-1 shadow-lg">
                {FILTERS.map((option) => (
                  <li key={option.value}>
                    <button
                      type="button"
                      role="menuitemradio"
                      aria-checked={filter === option.value}
                      onClick={() => {
                        setFilter(option.value);
                        setFilterOpen(false);
                      }}
                      className={classNames("w-full px-3 py-1.5 text-left text-sm hover:bg-foreground/5", filter === option.value && "text-accent")}
                    >
                      {option.label}
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </div>
        </div>
        <Tabs id="start-list" label="Projects" tabs={LIST_TABS} value={listTab} onChange={setListTab} />
        {rows.length === 0 ? (
          <div className="py-10 text-center">
            <p className="text-sm font-medium">{narrowed ? "No projects match your filters" : "No projects yet"}</p>
            <p className="text-xs text-muted">Click &quot;Add Server&quot; to connect your first MCP server</p>
          </div>
        ) : (
          <ul className="flex flex-col gap-1" aria-label="Recent projects">
            {rows.map((record) => (
              <ProjectRow key={record.path} record={record} onOpen={() => open(record)} onRemove={() => removeRecentProject(record.path)} />
            ))}
            {viewAll && (
              <li>
                <button type="button" onClick={() => setListTab("all")} className="w-full py-2 text-center text-sm text-accent hover:underline">
                  View all projects
                </button>
              </li>
            )}
          </ul>
        )}
      </main>
      <AddServerDialog open={adding} onClose={() => setAdding(false)} onConnect={open} />
      <GenerateAppDialog open={generating} onClose={() => setGenerating(false)} onProjectCreated={open} />
    </div>
  );
}

function LauncherCard({ title, text, icon: Icon, onClick }: { title: string; text: string; icon: typeof Plus; onClick: () => void }) {
  return (
    <button type="button" onClick={onClick} className="flex items-center gap-3 rounded-xl border border-foreground/10 p-4 text-left hover:bg-foreground/5">
      <Icon aria-hidden className="h-6 w-6 text-accent" />
      <span className="flex flex-col">
        <span className="text-sm font-semibold">{title}</span>
        <span className="text-xs text-muted">{text}</span>
      </span>
    </button>
  );
}
