// The name, description and body of a SKILL.md text with its small front-matter header.

export interface ParsedSkill {
  name: string;
  description: string;
  body: string;
}

const FRONT_MATTER = /^---\r?\n([\s\S]*?)\r?\n---(?:\r?\n|$)([\s\S]*)$/;
const UNTITLED = "Untitled Skill";

// Trimmed, with one leading and one trailing quote removed.
const headerValue = (raw: string) => raw.trim().replace(/^["']/, "").replace(/["']$/, "");

export function parseSkillMarkdown(text: string): ParsedSkill {
  const match = FRONT_MATTER.exec(text);
  if (!match) return { name: UNTITLED, description: "", body: text };
  let name = "";
  let description = "";
  for (const line of match[1].split(/\r?\n/)) {
    const trimmed = line.trim();
    if (trimmed.startsWith("name:")) name = headerValue(trimmed.slice(5));
    else if (trimmed.startsWith("description:")) description = headerValue(trimmed.slice(12));
  }
  return { name: name || UNTITLED, description, body: match[2].trim() };
}
