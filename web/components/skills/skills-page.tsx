"use client";
import { useEffect, useState } from "react";
import { PAGE_NAMES, usePageView } from "@/lib/analytics";
import { useSkillStore } from "@/lib/skills";
import { useProjectTabStore } from "@/lib/stores";
import { CreateSkillDialog } from "./create-skill-dialog";
import { SkillDetail } from "./skill-detail";
import { SkillList } from "./skill-list";
import { UploadSkillDialog } from "./upload-skill-dialog";

export function SkillsPage() {
  const projectName = useProjectTabStore((s) => s.tabs.find((t) => t.id === s.activeTabId)?.project.name ?? null);
  const active = useSkillStore((s) => s.skills.filter((k) => k.enabled).length);
  const saveError = useSkillStore((s) => s.saveError);
  const [dialog, setDialog] = useState<"upload" | "create" | null>(null);
  usePageView(PAGE_NAMES.SKILLS);
  useEffect(() => useSkillStore.getState().setCurrentProject(projectName), [projectName]);
  return (
    <div className="flex h-full flex-col">
      <header className="flex items-center gap-3 border-b border-foreground/10 px-6 py-3">
        <h1 className="text-lg font-semibold">Skills</h1>
        {projectName && <span className="text-sm text-muted">{projectName}</span>}
        {active > 0 && <span className="text-xs">{active} active</span>}
      </header>
      {saveError && (
        <p role="alert" className="bg-red-500/10 px-6 py-2 text-sm text-red-500">
          Skills could not be saved ({saveError}); changes are kept until the page is closed.
        </p>
      )}
      <div className="flex min-h-0 flex-1">
        <SkillList onUpload={() => setDialog("upload")} onCreate={() => setDialog("create")} />
        <SkillDetail />
      </div>
      <UploadSkillDialog open={dialog === "upload"} onClose={() => setDialog(null)} />
      <CreateSkillDialog open={dialog === "create"} onClose={() => setDialog(null)} />
    </div>
  );
}
