"use client";
import { FolderOpen, Plus } from "lucide-react";
import { useState } from "react";
import { FolderBrowser } from "@/components/folder-browser";
import { Button } from "@/components/ui";
import type { DirectoryEntry } from "@/lib/bridge";
import { frameworkProjectRecord } from "@/lib/shell-logic";
import type { ProjectRecord } from "@/lib/stores";

// A framework project folder chosen on disk.
export function ZandorProjectTab({ onConnect, onCreateApp }: { onConnect: (record: ProjectRecord) => void; onCreateApp: () => void }) {
  const [selected, setSelected] = useState<DirectoryEntry | null>(null);
  return (
    <div className="flex flex-col gap-3">
      <FolderBrowser mode="project" onSelectProject={setSelected} />
      <div className="flex justify-end gap-2">
        <Button icon={Plus} onClick={onCreateApp}>Create App</Button>
        <Button variant="primary" icon={FolderOpen} disabled={!selected} onClick={() => selected && onConnect(frameworkProjectRecord(selected.path))}>
          Open Project
        </Button>
      </div>
    </div>
  );
}
