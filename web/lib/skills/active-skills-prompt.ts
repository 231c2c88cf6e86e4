import type { Skill } from "./skill";

const HEADER =
  "\n\n---\n**ACTIVE SKILLS:**\nThe following skills provide additional context and instructions for this conversation.\n\n";

const section = (skill: Skill) =>
  `## Skill: ${skill.name}\n${skill.description ? `> ${skill.description}\n` : ""}\n${skill.content}`;

// The block in which the enabled skills are handed to a model; empty without one.
export function activeSkillsPrompt(skills: Skill[]): string {
  const enabled = skills.filter((s) => s.enabled);
  return enabled.length ? HEADER + enabled.map(section).join("\n\n---\n\n") : "";
}
