"use client";
import { useState } from "react";
import { Button, Dialog } from "@/components/ui";
import { trackEvent } from "@/lib/analytics";
import { useSkillStore } from "@/lib/skills";

const FIELD = "rounded border border-foreground/20 bg-transparent px-2 py-1";

export function CreateSkillDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const [name, setName] = useState("");
  const [description, setDescription] = useState("");
  const [content, setContent] = useState("");
  const create = () => {
    useSkillStore.getState().addSkill(name.trim(), description.trim(), content.trim(), [], true);
    trackEvent("skill_created", { name: name.trim() });
    setName("");
    setDescription("");
    setContent("");
    onClose();
  };
  return (
    <Dialog open={open} onClose={onClose} title="Create Skill" footer={
      <>
        <Button variant="ghost" onClick={onClose}>Cancel</Button>
        <Button disabled={!name.trim()} onClick={create}>Create Skill</Button>
      </>
    }>
      <div className="flex flex-col gap-3 text-sm">
        <label className="flex flex-col gap-1">Name
          <input value={name} onChange={(e) => setName(e.target.value)} placeholder="e.g. strategic-product-analysis" className={FIELD} />
        </label>
        <label className="flex flex-col gap-1">Description
          <input value={description} onChange={(e) => setDescription(e.target.value)} placeholder="Guide the LLM to create and analyze..." className={FIELD} />
        </label>
        <label className="flex flex-col gap-1">Skill Instructions (Markdown)
          <textarea rows={8} value={content} onChange={(e) => setContent(e.target.value)} placeholder="# My Skill  ## Workflow Step 1 — ..." className={`${FIELD} font-mono`} />
        </label>
      </div>
    </Dialog>
  );
}
