// A name a server gives (a tool, resource, prompt or argument) as the user is shown it: every
// character that would not show, or that would reorder the text around it, is named by its code
// point, so that two different names never read alike and no name reads as another.

export type NamePart =
  | { hidden: false; text: string }
  // `code` names the character, as "U+200B".
  | { hidden: true; text: string; code: string };

// Controls, format characters (zero-width and bidirectional controls among them), line and
// paragraph separators, the other default-ignorable characters (variation selectors, Hangul
// fillers), spaces other than U+0020, characters that draw as a blank though they are letters or
// symbols (the blank braille pattern, the null notehead, the Khitan filler), characters that draw
// no glyph of their own (unassigned, private use, lone surrogates: a font's missing-glyph box or
// nothing), and the spaces a name begins or ends with.
const HIDDEN =
  /[\p{Cc}\p{Cf}\p{Zl}\p{Zp}\p{Default_Ignorable_Code_Point}\p{Cn}\p{Co}\p{Cs}\u2800\u{1D159}\u{16FE4}]|(?! )\p{Zs}|^ +| +$/gu;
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

// In one line of text a marked character reads "<U+200B>". A name's own "<", and each character
// drawn like it, is written as a mark too, so that every "<" of the text opens a mark: no name's
// text spells the mark of a hidden character, and two names never share a text.
const MARK_OPENERS = /[<\u02C2\u1438\u16B2\u2039\u2329\u276C\u276E\u27E8\u29FC\u3008\uFE64\uFF1C\u{1D236}]/gu;

// The same as one line of text (a tooltip, a list choice): each named character as "<U+200B>".
export function visibleNameText(name: string): string {
  return visibleNameParts(name)
    .map((part) => (part.hidden ? `<${part.code}>` : part.text.replace(MARK_OPENERS, (c) => `<${codePointText(c)}>`)))
    .join("");
}
