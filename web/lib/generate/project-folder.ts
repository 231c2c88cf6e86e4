// The new project's folder (the chosen parent joined with the name) must be missing or empty: the
// generator and the framework's CLI write into whatever is there.
import { errorText, listFolderIfPresent } from "@/lib/bridge";

const NOT_A_FOLDER = "Path is not a directory: ";

// Joined with the parent's own separator (a backslash for a Windows path).
export function projectFolderPath(parent: string, name: string): string {
  const separator = parent.includes("\\") ? "\\" : "/";
  return parent.endsWith(separator) ? `${parent}${name}` : `${parent}${separator}${name}`;
}

export function projectFolderTakenText(name: string, parent: string, kind: "folder" | "file" = "folder"): string {
  return `A ${kind} named "${name}" already exists in ${parent}: choose another name or folder`;
}

// The notice to show when the project folder is taken, else null. A folder whose only entries the
// listing leaves out (hidden ones) counts as empty here; the backend refuses it with the same text.
export async function takenProjectFolder(parent: string, name: string, list = listFolderIfPresent): Promise<string | null> {
  try {
    const listing = await list(projectFolderPath(parent, name));
    return listing && listing.contents.length > 0 ? projectFolderTakenText(name, parent) : null;
  } catch (error) {
    // Anything else (an unreadable folder) is left to the backend, which reports it.
    return errorText(error).startsWith(NOT_A_FOLDER) ? projectFolderTakenText(name, parent, "file") : null;
  }
}
