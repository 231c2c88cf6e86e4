import { visibleNameText } from "@/lib/visible-name";
import { classNames } from "./class-names";
import { visibleNameNodes } from "./visible-name";

type ClippedTag = "span" | "p" | "h1" | "h2" | "h3";

export interface ClippedTextProps {
  text: string;
  as?: ClippedTag;
  className?: string;
  "data-testid"?: string;
}

// A text of one line that may be as long as a server likes (a name, an address): cut with an
// ellipsis where its box ends, shown whole on hover. Its box takes at most the width it is given,
// also as an item of a flex row. Characters that would not show are drawn by their code point,
// and blanks keep their number.
export function ClippedText({ text, as: Tag = "span", className, ...rest }: ClippedTextProps) {
  return (
    <Tag title={visibleNameText(text)} className={classNames("block min-w-0 max-w-full truncate whitespace-pre", className)} {...rest}>
      {visibleNameNodes(text)}
    </Tag>
  );
}
