"use client";
import { Trash2 } from "lucide-react";
import { useState } from "react";
import { Button } from "@/components/ui";
import { trackEvent } from "@/lib/analytics";
import { useSkillStore } from "@/lib/skills";
import { deleteSkill, toggleSkill } from "./skill-actions";

export function SkillList({ onUpload, onCreate }: { onUpload: () => void; onCreate: () => void }) {
  const skills = useSkillStore((s) => s.skills);
  const selected = useSkillStore((s) => s.selectedSkillId);
  const [confirmAll, setConfirmAll] = useState(false);
  const deleteAll = () => {
    trackEvent("skills_all_deleted", { count: skills.length });
    useSkillStore.getState().clearAllSkills();
    setConfirmAll(false);
  };
  return (
    <aside aria-label="Skill list" className="flex w-72 flex-col gap-2 border-r border-foreground/10 p-3">
      <h2 className="text-sm font-semibold">Skills <span className="text-muted">{skills.length}</span></h2>
      <Button size="sm" onClick={onUpload}>Upload Skill Folder</Button>
      <Button size="sm" variant="secondary" onClick={onCreate}>Create Skill Manually</Button>
      {skills.length > 0 && !confirmAll && <Button size="sm" variant="ghost" onClick={() => setConfirmAll(true)}>Delete All Skills</Button>}
      {confirmAll && (
        <div className="rounded border border-red-500/40 p-2 text-xs">
          <p>Delete all {skills.length} skills? This cannot be undone.</p>
          <div className="mt-2 flex gap-2">
            <Button size="sm" variant="danger" onClick={deleteAll}>Delete All</Button>
            <Button size="sm" variant="ghost" onClick={() => setConfirmAll(false)}>Cancel</Button>
          </div>
        </div>
      )}
      {skills.length === 0 ? (
        <div className="text-xs text-muted">
          <p>No skills yet. Upload a skill folder or create one manually.</p>
          <div className="mt-2 flex gap-2">
            <Button size="sm" variant="secondary" onClick={onUpload}>Upload</Button>
            <Button size="sm" variant="secondary" onClick={onCreate}>Create</Button>
          </div>
        </div>
      ) : (
        <ul className="flex flex-col gap-1">
          {skills.map((skill) => (
            <li key={skill.id} className={`group flex items-start gap-2 rounded p-2 ${skill.id === selected ? "bg-foreground/10" : ""}`}>
              <input type="checkbox" aria-label={`Enable ${skill.name}`} checked={skill.enabled} onChange={() => toggleSkill(skill)} />
              <button className="flex-1 text-left" onClick={() => useSkillStore.getState().selectSkill(skill.id)}>
                <span className="block text-sm">{skill.name}</span>
                <span className="block text-xs text-muted">{skill.description}</span>
              </button>
              <button aria-label="Delete skill" className="opacity-0 group-hover:opacity-100" onClick={() => deleteSkill(skill.id)}>
                <Trash2 className="h-4 w-4" />
              </button>
            </li>
          ))}
        </ul>
      )}
    </aside>
  );
}
