// A reply written in Markdown turned into text worth reading aloud.

export const CODE_SPOKEN = "I've included code in the chat.";
export const TABLE_NOTE = " Check the chat for table details.";
export const MORE_DETAILS = ". Would you like more details?";
export const MAX_SPOKEN_WORDS = 80;

const BULLET = /^[-*]\s+/;
const NUMBERED = /^\d+\.\s+/;
const SHORT_CODE = /\s*\([A-Z]{2,4}\)/g;

const cleanItem = (line: string, marker: RegExp) =>
  line.replace(marker, "").replace(/\*\*/g, "").replace(SHORT_CODE, "").trim();

// Replaces each run of consecutive lines matching `marker` by what `summary` makes of it.
function summariseRuns(text: string, marker: RegExp, summary: (items: string[]) => string): string {
  const out: string[] = [];
  let run: string[] = [];
  const flush = () => {
    if (run.length) out.push(summary(run));
    run = [];
  };
  for (const line of text.split("\n")) {
    if (marker.test(line)) run.push(cleanItem(line, marker));
    else {
      flush();
      out.push(line);
    }
  }
  flush();
  return out.join("\n");
}

const countLines = (text: string, marker: RegExp) => text.split("\n").filter((line) => marker.test(line)).length;

export function toSpeechText(markdown: string): string {
  let text = markdown.replace(/```[\s\S]*?```/g, CODE_SPOKEN).replace(/`[^`\n]*`/g, "");

  const hadTable = text.includes("|");
  text = text.replace(/\|[^|]*\|/g, "");
  if (hadTable) text += TABLE_NOTE;

  text = text
    .replace(/\*\*(.+?)\*\*/g, "$1")
    .replace(/__(.+?)__/g, "$1")
    .replace(/\*(.+?)\*/g, "$1")
    .replace(/_(.+?)_/g, "$1")
    .replace(/^#{1,6}\s+/gm, "")
    .replace(/\[([^\]]*)\]\([^)]*\)/g, "$1");

  text = countLines(text, BULLET) > 3
    ? summariseRuns(text, BULLET, (items) => `I found ${items.length} items, including ${items[0]} and ${items[1]}. `)
    : summariseRuns(text, BULLET, (items) => `${items.length} options: ${items[0]} and others. `);

  text = countLines(text, NUMBERED) > 3
    ? summariseRuns(text, NUMBERED, (items) => `${items.length} steps, starting with: ${items[0]}. `)
    : text.replace(/^\d+\.\s+/gm, "");

  text = text
    .replace(/\([A-Z]{2,4}\)/g, " ")
    .replace(/\n{2,}/g, ". ")
    .replace(/\n/g, ", ")
    .replace(/[ \t]+/g, " ");

  const words = text.trim().split(/\s+/);
  if (words.length > MAX_SPOKEN_WORDS) text = words.slice(0, MAX_SPOKEN_WORDS).join(" ") + MORE_DETAILS;

  return text.replace(/, ,/g, ",").replace(/\. \./g, ".").replace(/, \./g, ".").trim();
}
