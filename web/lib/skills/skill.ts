// A skill: named Markdown instructions for the model, with the other files of its folder.

export interface SkillFile {
  name: string;
  content: string;
  size: number;
}

export interface Skill {
  id: string;
  name: string;
  description: string;
  content: string;
  files: SkillFile[];
  enabled: boolean;
  createdAt: string;
  updatedAt: string;
}

export const newSkillId = () => `skill_${Date.now()}_${Math.random().toString(36).slice(2, 11)}`;

export const SKILLS_STORAGE_PREFIX = "marrowdesk_skills";

// One list per project name; projects named alike share it.
export const skillsStorageKey = (project: string | null) =>
  `${SKILLS_STORAGE_PREFIX}_${(project || "default").replace(/[^A-Za-z0-9_-]/g, "_")}`;

export const fileCountText = (count: number) => `${count} file${count === 1 ? "" : "s"}`;
