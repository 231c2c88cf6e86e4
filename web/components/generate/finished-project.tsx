"use client";
import { CheckCircle2, Code2, FolderOpen, Play, TerminalSquare } from "lucide-react";
import { useEffect, useState } from "react";
import { Button, Tooltip } from "@/components/ui";
import { detectInstalledIDEs, errorText, openInFinder, openInIDE, openInTerminal, type InstalledIde } from "@/lib/bridge";
import { isMacPlatform, platformName, shortPath } from "@/lib/shell-logic";

export interface SummaryRow {
  label: string;
  value: string;
  // The whole value, when the row shows it shortened.
  tooltip?: string;
}

// Step 3 of both wizards: what was made and where it can be opened.
export function FinishedProject({ rows, projectPath, onOpenInStudio }: {
  rows: readonly SummaryRow[];
  projectPath: string;
  onOpenInStudio: () => void;
}) {
  return (
    <div className="flex flex-col gap-5">
      <div className="flex flex-col items-center gap-1 text-center">
        <CheckCircle2 aria-hidden className="h-10 w-10 text-emerald-500" />
        <h3 className="text-lg font-semibold">Project Created!</h3>
        <p className="text-sm text-muted">Your MCP server is ready to use</p>
      </div>
      <section className="rounded-lg border border-foreground/10 p-4">
        <h4 className="mb-2 text-sm font-semibold">Project Summary</h4>
        <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1 text-sm">
          {rows.map((row) => (
            <div key={row.label} className="contents">
              <dt className="text-muted">{row.label}</dt>
              <dd className="min-w-0 truncate">
                <Tooltip text={row.tooltip}><span tabIndex={row.tooltip ? 0 : undefined}>{row.value}</span></Tooltip>
              </dd>
            </div>
          ))}
        </dl>
      </section>
      <section className="flex flex-col gap-2">
        <h4 className="text-sm font-semibold">Open in Marrowdesk</h4>
        <Button variant="primary" icon={Play} onClick={onOpenInStudio}>Open in Marrowdesk</Button>
      </section>
      <EditorButtons projectPath={projectPath} />
      <div className="flex gap-2">
        <Button icon={FolderOpen} onClick={() => void openQuietly(() => openInFinder(projectPath))}>
          Show in {isMacPlatform(platformName()) ? "Finder" : "Explorer"}
        </Button>
        <Button icon={TerminalSquare} onClick={() => void openQuietly(() => openInTerminal(projectPath))}>Open Terminal</Button>
      </div>
    </div>
  );
}

// The bridge has logged the failure; the user is told nothing.
async function openQuietly(open: () => Promise<void>): Promise<void> {
  try {
    await open();
  } catch {
    // logged by the bridge
  }
}

function EditorButtons({ projectPath }: { projectPath: string }) {
  const [editors, setEditors] = useState<InstalledIde[]>([]);
  const [opening, setOpening] = useState<string | null>(null);

  useEffect(() => {
    let current = true;
    detectInstalledIDEs()
      .then((found) => current && setEditors(found))
      .catch((error) => console.error("Failed to detect IDEs:", errorText(error)));
    return () => {
      current = false;
    };
  }, []);

  if (editors.length === 0) return null;
  const open = async (editor: InstalledIde) => {
    setOpening(editor.id);
    try {
      await openInIDE(editor.id, projectPath);
    } catch (error) {
      console.error("Failed to open IDE:", errorText(error));
    } finally {
      setOpening(null);
    }
  };
  return (
    <section className="flex flex-col gap-2">
      <h4 className="text-sm font-semibold">Open in External IDE</h4>
      <div className="flex flex-wrap gap-2">
        {editors.map((editor) => (
          <Button key={editor.id} icon={Code2} busy={opening === editor.id} disabled={opening !== null} onClick={() => void open(editor)}>
            {editor.name}
          </Button>
        ))}
      </div>
    </section>
  );
}

export function locationRow(path: string, home: string | null): SummaryRow {
  return { label: "Location", value: shortPath(path, home), tooltip: path };
}
