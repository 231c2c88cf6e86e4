// Inline marks of a line: code, bold, italic and links; everything else is plain text.
import { isOpenableUrl } from "@/lib/bridge";

export type InlineMark =
  | { kind: "plain"; text: string }
  | { kind: "code"; text: string }
  | { kind: "bold"; text: string }
  | { kind: "italic"; text: string }
  | { kind: "link"; text: string; href: string };

const FORMS: Array<[RegExp, (match: RegExpExecArray) => InlineMark]> = [
  [/^`([^`]+)`/, (m) => ({ kind: "code", text: m[1] })],
  [/^\*\*([\s\S]+?)\*\*/, (m) => ({ kind: "bold", text: m[1] })],
  [/^__([\s\S]+?)__/, (m) => ({ kind: "bold", text: m[1] })],
  [/^\*([^*]+)\*/, (m) => ({ kind: "italic", text: m[1] })],
  [/^_([^_]+)_/, (m) => ({ kind: "italic", text: m[1] })],
  [/^\[([^\]]*)\]\(([^)]*)\)/, (m) => linkOrText(m[0], m[1], m[2].trim())],
];

// Only web and mail targets become links; any other target (javascript:, data:, relative
// addresses) leaves the written text as it is.
function linkOrText(source: string, label: string, target: string): InlineMark {
  return isOpenableUrl(target) ? { kind: "link", text: label, href: target } : { kind: "plain", text: source };
}

const MARK_CHARACTER = /[`*_[]/;

function pushPlain(marks: InlineMark[], text: string): void {
  const previous = marks[marks.length - 1];
  if (previous?.kind === "plain") previous.text += text;
  else marks.push({ kind: "plain", text });
}

export function parseInline(text: string): InlineMark[] {
  const marks: InlineMark[] = [];
  let rest = text;
  while (rest) {
    let taken = false;
    for (const [form, build] of FORMS) {
      const match = form.exec(rest);
      if (!match) continue;
      const mark = build(match);
      if (mark.kind === "plain") pushPlain(marks, mark.text);
      else marks.push(mark);
      rest = rest.slice(match[0].length);
      taken = true;
      break;
    }
    if (taken) continue;
    // A mark character that starts no form is shown as it is, with the plain text after it.
    const next = rest.slice(1).search(MARK_CHARACTER);
    const end = next === -1 ? rest.length : next + 1;
    pushPlain(marks, rest.slice(0, end));
    rest = rest.slice(end);
  }
  return marks;
}
