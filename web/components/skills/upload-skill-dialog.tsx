"use client";
import { X } from "lucide-react";
import { useRef, useState, type DragEvent } from "react";
import { Button, Dialog } from "@/components/ui";
import { trackEvent } from "@/lib/analytics";
import { droppedFiles, fileCountText, pickedFiles, readSkillFolder, useSkillStore, type FolderFile, type SkillFolder } from "@/lib/skills";

export function UploadSkillDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const [folder, setFolder] = useState<SkillFolder | null>(null);
  const picker = useRef<HTMLInputElement | null>(null);
  // The folder picker is a non-standard attribute that React does not pass on.
  const keepPicker = (input: HTMLInputElement | null) => {
    picker.current = input;
    input?.setAttribute("webkitdirectory", "");
  };

  const take = async (files: Promise<FolderFile[]> | FolderFile[]) => setFolder(await readSkillFolder(await files));
  const drop = (event: DragEvent) => {
    event.preventDefault();
    void take(droppedFiles([...event.dataTransfer.items], [...event.dataTransfer.files]));
  };
  const close = () => {
    setFolder(null);
    onClose();
  };
  const upload = () => {
    if (!folder?.skill) return;
    const { name, description, body } = folder.skill;
    useSkillStore.getState().addSkill(name, description, body, folder.files, true);
    trackEvent("skill_uploaded", { name, file_count: folder.files.length });
    close();
  };
  return (
    <Dialog open={open} onClose={close} title="Upload Skill" footer={
      <>
        <Button variant="ghost" onClick={close}>Cancel</Button>
        <Button disabled={!folder?.skill || folder.files.length === 0} onClick={upload}>Upload Skill</Button>
      </>
    }>
      <p className="text-sm">
        Upload a skill folder containing a SKILL.md file. The folder will be saved to{" "}
        <code>~/skills/{folder ? folder.folderName : "{name}"}/</code>
      </p>
      {!folder ? (
        <div role="button" tabIndex={0} aria-label="Skill folder drop zone" onClick={() => picker.current?.click()}
          onDragOver={(e) => e.preventDefault()} onDrop={drop}
          className="mt-3 rounded border-2 border-dashed border-foreground/20 p-6 text-center text-sm">
          <p>Drop a skill folder here or click to browse</p>
          <p className="text-xs text-muted">Folder must contain a SKILL.md file with name and description frontmatter</p>
          <input ref={keepPicker} type="file" multiple hidden aria-label="Skill folder"
            onChange={(e) => e.target.files && void take(pickedFiles(e.target.files))} />
        </div>
      ) : (
        <div className="mt-3 flex flex-col gap-2 text-sm">
          <div className="flex items-center gap-2">
            <span className="font-semibold">{folder.folderName}</span>
            <span className="text-xs text-muted">{fileCountText(folder.files.length)}</span>
            <button aria-label="Forget folder" onClick={() => setFolder(null)}><X className="h-4 w-4" /></button>
          </div>
          <p className="text-xs">Files:</p>
          <ul className="max-h-32 overflow-auto text-xs">{folder.files.map((f, i) => <li key={i}>{f.name}</li>)}</ul>
          {folder.skill ? (
            <div className="text-xs">
              <p>Detected skill:</p>
              <p>Name: {folder.skill.name}</p>
              <p>Description: {folder.skill.description || "No description"}</p>
            </div>
          ) : (
            <p className="text-xs text-yellow-500">⚠ No SKILL.md file found in the uploaded folder.</p>
          )}
        </div>
      )}
    </Dialog>
  );
}
