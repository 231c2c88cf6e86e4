// Splits rich text into fenced code blocks and lines of text, and classifies each line.

export interface CodePart {
  kind: "code";
  language: string;
  code: string;
}

export interface TextPart {
  kind: "text";
  text: string;
}

export type ContentPart = CodePart | TextPart;

const FENCE = /```([\s\S]*?)```/g;

function codePart(inner: string): CodePart {
  const language = /^\w*/.exec(inner)![0];
  let rest = inner.slice(language.length);
  if (rest.startsWith("\r\n")) rest = rest.slice(2);
  else if (rest.startsWith("\n")) rest = rest.slice(1);
  return { kind: "code", language: language || "text", code: rest.trim() };
}

// Fenced parts run from one "```" to the next; an unclosed fence stays ordinary text.
export function splitContent(content: string): ContentPart[] {
  const parts: ContentPart[] = [];
  let last = 0;
  for (const match of content.matchAll(FENCE)) {
    if (match.index > last) parts.push({ kind: "text", text: content.slice(last, match.index) });
    parts.push(codePart(match[1]));
    last = match.index + match[0].length;
  }
  if (last < content.length) parts.push({ kind: "text", text: content.slice(last) });
  return parts;
}

export type LineBlock =
  | { kind: "heading"; level: 1 | 2 | 3; text: string }
  | { kind: "quote"; text: string }
  | { kind: "rule" }
  | { kind: "bullet"; indent: number; text: string }
  | { kind: "numbered"; indent: number; number: string; text: string }
  | { kind: "gap" }
  | { kind: "paragraph"; text: string };

const BULLET = /^(\s*)[*-]\s+(\S.*)$/;
const NUMBERED = /^(\s*)(\d+)\.\s+(\S.*)$/;

export function classifyLine(line: string): LineBlock {
  if (line.startsWith("### ")) return { kind: "heading", level: 3, text: line.slice(4) };
  if (line.startsWith("## ")) return { kind: "heading", level: 2, text: line.slice(3) };
  if (line.startsWith("# ")) return { kind: "heading", level: 1, text: line.slice(2) };
  if (line.startsWith("> ")) return { kind: "quote", text: line.slice(2) };
  const trimmed = line.trim();
  if (trimmed === "---" || trimmed === "***") return { kind: "rule" };
  const bullet = BULLET.exec(line);
  if (bullet) return { kind: "bullet", indent: bullet[1].length, text: bullet[2] };
  const numbered = NUMBERED.exec(line);
  if (numbered) return { kind: "numbered", indent: numbered[1].length, number: numbered[2], text: numbered[3] };
  if (trimmed === "") return { kind: "gap" };
  return { kind: "paragraph", text: line };
}

export function textLines(text: string): LineBlock[] {
  return text.split(/\r?\n/).map(classifyLine);
}
