import { projectStorageKey } from "@/lib/stores/storage";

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

export const skillsStorageKey = (project: string | null) => projectStorageKey(SKILLS_STORAGE_PREFIX, project);

export const fileCountText = (count: number) => `${count} file${count === 1 ? "" : "s"}`;
