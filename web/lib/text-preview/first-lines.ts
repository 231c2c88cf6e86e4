import { headOf } from "./text-preview";

// The first lines of a text that may be as long as a server likes (a tool's description): what is
// shown before "Show more". Only its head is searched for line breaks.

export interface LinesLimit {
  lines: number;
  characters: number;
}

export interface FirstLines {
  shown: string;
  cut: boolean;
}

// How far back a cut inside a line may move to the start of its last word, as a share of the characters.
const WORD_CUT_SHARE = 0.75;

export function firstLines(text: string, { lines, characters }: LinesLimit): FirstLines {
  const body = text.trim();
  const head = headOf(body, characters);
  let end = head.length;
  for (let i = head.indexOf("\n"), breaks = 1; i !== -1; i = head.indexOf("\n", i + 1), breaks++) {
    if (breaks === lines) {
      end = i;
      break;
    }
  }
  if (end === body.length) return { shown: body, cut: false };
  let shown = head.slice(0, end);
  const wordStart = end === head.length ? shown.search(/\s\S*$/) : -1;
  if (wordStart > characters * WORD_CUT_SHARE) shown = shown.slice(0, wordStart);
  return { shown: shown.trimEnd(), cut: true };
}
