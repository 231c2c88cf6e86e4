import { classNames } from "./class-names";

type ClippedTag = "span" | "p" | "h1" | "h2" | "h3";

export interface ClippedTextProps {
  text: string;
  as?: ClippedTag;
  className?: string;
  "data-testid"?: string;
}

// A text of one line that may be as long as a server likes (a name, an address): cut with an
// ellipsis where its box ends, shown whole on hover. Its box takes at most the width it is given,
// also as an item of a flex row.
export function ClippedText({ text, as: Tag = "span", className, ...rest }: ClippedTextProps) {
  return (
    <Tag title={text} className={classNames("block min-w-0 max-w-full truncate", className)} {...rest}>
      {text}
    </Tag>
  );
}
