// A name a server gives (a tool, resource, prompt or argument) as the user is shown it: every
// character that would not show, or that would reorder the text around it, is named by its code
// point, so that two different names never read alike and no name reads as another.

export type NamePart =
  | { hidden: false; text: string }
  // `code` names the character, as "U+200B".
  | { hidden: true; text: string; code: string };

// Controls, format characters (zero-width and bidirectional controls among them), line and
// paragraph separators, the other default-ignorable characters (variation selectors, fillers),
// spaces other than U+0020, and the spaces a name begins or ends with.
const HIDDEN = /[\p{Cc}\p{Cf}\p{Zl}\p{Zp}\p{Default_Ignorable_Code_Point}]|(?! )\p{Zs}|^ +| +$/gu;
// Printable ASCII that begins and ends with a visible character: nothing to name.
const PLAIN = /^[\x21-\x7e](?:[\x20-\x7e]*[\x21-\x7e])?$/;

const codePointText = (character: string) =>
  `U+${character.codePointAt(0)!.toString(16).toUpperCase().padStart(4, "0")}`;

export function visibleNameParts(name: string): NamePart[] {
  if (name === "") return [];
  if (PLAIN.test(name)) return [{ hidden: false, text: name }];
  const parts: NamePart[] = [];
  let from = 0;
  for (const match of name.matchAll(HIDDEN)) {
    if (match.index > from) parts.push({ hidden: false, text: name.slice(from, match.index) });
    // A run of edge spaces is one match: each space is named.
    for (const character of match[0]) parts.push({ hidden: true, text: character, code: codePointText(character) });
    from = match.index + match[0].length;
  }
  if (from < name.length) parts.push({ hidden: false, text: name.slice(from) });
  return parts;
}

// The same as one line of text (a tooltip, a list choice): each named character as "<U+200B>".
export function visibleNameText(name: string): string {
  return visibleNameParts(name).map((part) => (part.hidden ? `<${part.code}>` : part.text)).join("");
}
