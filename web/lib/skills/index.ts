export { useSkillStore } from "./skill-store";
export type { SkillStore } from "./skill-store";
export { skillsStorageKey, fileCountText, newSkillId, SKILLS_STORAGE_PREFIX } from "./skill";
export type { Skill, SkillFile } from "./skill";
export { parseSkillMarkdown } from "./front-matter";
export type { ParsedSkill } from "./front-matter";
export { activeSkillsPrompt } from "./active-skills-prompt";
export { droppedFiles, pickedFiles, readSkillFolder } from "./folder-reader";
export type { SkillFolder, FolderFile } from "./folder-reader";
