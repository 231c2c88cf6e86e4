"use client";
import { useEffect, useState } from "react";
import { MarkdownView } from "@/components/markdown";
import { Button } from "@/components/ui";
import { fileCountText, useSkillStore, type Skill } from "@/lib/skills";
import { deleteSkill, toggleSkill } from "./skill-actions";

function SkillEditor({ skill }: { skill: Skill }) {
  const update = (changes: Partial<Skill>) => useSkillStore.getState().updateSkill(skill.id, changes);
  const [content, setContent] = useState(skill.content);
  return (
    <div className="flex flex-col gap-3 text-sm">
      <label className="flex flex-col gap-1">Skill Name
        <input value={skill.name} onChange={(e) => update({ name: e.target.value })} className="rounded border border-foreground/20 bg-transparent px-2 py-1" />
      </label>
      <label className="flex flex-col gap-1">Description
        <input value={skill.description} onChange={(e) => update({ description: e.target.value })} className="rounded border border-foreground/20 bg-transparent px-2 py-1" />
      </label>
      <label className="flex flex-col gap-1">Instructions (Markdown)
        <textarea rows={20} value={content} onChange={(e) => setContent(e.target.value)} onBlur={() => update({ content })}
          className="rounded border border-foreground/20 bg-transparent px-2 py-1 font-mono" />
      </label>
    </div>
  );
}

export function SkillDetail() {
  const skill = useSkillStore((s) => s.skills.find((k) => k.id === s.selectedSkillId) ?? null);
  const [editing, setEditing] = useState(false);
  const selectedId = skill?.id;
  useEffect(() => setEditing(false), [selectedId]);
  if (!skill) {
    return (
      <div className="flex flex-1 flex-col items-center justify-center p-6 text-center">
        <h2 className="font-semibold">Select a Skill</h2>
        <p className="text-sm text-muted">Choose a skill from the list or upload a new one. Skills provide additional context and instructions to the AI.</p>
      </div>
    );
  }
  return (
    <section aria-label="Skill detail" className="flex flex-1 flex-col gap-3 overflow-auto p-6">
      <div className="flex items-center gap-2">
        <h2 className="text-lg font-semibold">{skill.name}</h2>
        <span className="text-xs">{skill.enabled ? "ACTIVE" : "INACTIVE"}</span>
      </div>
      <p className="text-sm text-muted">{skill.description}</p>
      <div className="flex gap-2">
        <Button size="sm" variant="secondary" onClick={() => toggleSkill(skill)}>{skill.enabled ? " Enabled" : " Disabled"}</Button>
        <Button size="sm" variant="secondary" onClick={() => setEditing(!editing)}>{editing ? "Preview" : "Edit"}</Button>
        <Button size="sm" variant="danger" onClick={() => deleteSkill(skill.id)}>Delete skill</Button>
      </div>
      <p className="text-xs text-muted">
        {skill.files.length > 0 && <span>{fileCountText(skill.files.length)} · </span>}
        Updated {new Date(skill.updatedAt).toLocaleDateString()}
      </p>
      {editing ? (
        <SkillEditor key={skill.id} skill={skill} />
      ) : skill.content ? (
        <MarkdownView content={skill.content} />
      ) : (
        <p className="text-sm text-muted">No content. Click Edit to add instructions.</p>
      )}
    </section>
  );
}
