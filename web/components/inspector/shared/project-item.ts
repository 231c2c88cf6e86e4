// An item of an all-projects list carries the project it came from.
export interface ProjectTagged {
  projectId?: string;
  projectName?: string;
}

export const isProjectItem = (item: ProjectTagged): item is ProjectTagged & { projectId: string; projectName: string } =>
  typeof item.projectId === "string" && typeof item.projectName === "string";

// True when the text contains the search text, compared in lower case.
export const containsText = (text: unknown, search: string) =>
  typeof text === "string" && text.toLowerCase().includes(search.toLowerCase());
