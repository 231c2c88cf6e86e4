// An item of an all-projects list carries the project it came from.
export interface ProjectTagged {
  projectId?: string;
  projectName?: string;
}

export const isProjectItem = (item: ProjectTagged): item is ProjectTagged & { projectId: string; projectName: string } =>
  typeof item.projectId === "string" && typeof item.projectName === "string";

