import type { SkillFile } from "./skill";
import { parseSkillMarkdown, type ParsedSkill } from "./front-matter";

// Reading a skill folder from the folder picker or a drop.

export interface SkillFolder {
  folderName: string;
  files: SkillFile[];
  // The parsed SKILL.md, or null without one.
  skill: ParsedSkill | null;
}

// A file with the path it had inside the chosen folder ("" for a loose file).
export interface FolderFile {
  file: File;
  path: string;
}

// The parts of the web view's entry interface that the walk uses.
interface Entry {
  isFile: boolean;
  isDirectory: boolean;
  name: string;
  fullPath: string;
}
interface FileEntry extends Entry {
  file(ok: (file: File) => void, failed: (error: unknown) => void): void;
}
interface DirectoryEntry extends Entry {
  createReader(): { readEntries(ok: (entries: Entry[]) => void, failed: (error: unknown) => void): void };
}

// A listing comes in batches (of 100 in the web views): read until a batch is empty.
async function listDirectory(directory: DirectoryEntry): Promise<Entry[]> {
  const reader = directory.createReader();
  const all: Entry[] = [];
  for (;;) {
    const batch = await new Promise<Entry[]>((ok, failed) => reader.readEntries(ok, failed));
    if (batch.length === 0) return all;
    all.push(...batch);
  }
}

async function walk(entry: Entry, out: FolderFile[]): Promise<void> {
  if (entry.isFile) {
    const file = await new Promise<File>((ok, failed) => (entry as FileEntry).file(ok, failed));
    out.push({ file, path: entry.fullPath.replace(/^\//, "") });
  } else if (entry.isDirectory) {
    for (const child of await listDirectory(entry as DirectoryEntry)) await walk(child, out);
  }
}

// The files of a drop: folders walked recursively, loose files as they are.
export async function droppedFiles(items: DataTransferItemList | DataTransferItem[], loose: File[]): Promise<FolderFile[]> {
  const out: FolderFile[] = [];
  const entries = [...items].map((item) => item.webkitGetAsEntry?.() as Entry | null).filter((e): e is Entry => !!e);
  if (entries.length === 0) return loose.map((file) => ({ file, path: "" }));
  for (const entry of entries) {
    if (entry.isDirectory) await walk(entry, out);
    else out.push({ file: await new Promise<File>((ok, failed) => (entry as FileEntry).file(ok, failed)), path: "" });
  }
  return out;
}

// The files of the folder picker, each with its path inside the folder.
export const pickedFiles = (files: FileList | File[]): FolderFile[] =>
  [...files].map((file) => ({ file, path: file.webkitRelativePath ?? "" }));

// Every file's text; a file that cannot be read is logged and skipped.
export async function readSkillFolder(entries: FolderFile[]): Promise<SkillFolder> {
  const files: SkillFile[] = [];
  let instructions: string | null = null;
  for (const { file, path } of entries) {
    const name = path ? path.split("/").pop()! : file.name;
    try {
      const content = await file.text();
      files.push({ name, content, size: file.size });
      if (name.toLowerCase() === "skill.md") instructions = content;
    } catch (error) {
      console.error(`Failed to read file ${name}:`, error instanceof Error ? error.message : String(error));
    }
  }
  const withFolder = entries.find((e) => e.path.includes("/"));
  return {
    folderName: withFolder ? withFolder.path.split("/")[0] : "skills",
    files,
    skill: instructions === null ? null : parseSkillMarkdown(instructions),
  };
}
