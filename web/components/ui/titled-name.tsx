import { ClippedText } from "./clipped-text";

type TitleTag = "span" | "p" | "h2";

export interface TitledNameProps {
  // What the server calls the item: a text, else nothing.
  title: unknown;
  name: string;
  as?: TitleTag;
  className?: string;
  "data-testid"?: string;
}

// The title a page shows in place of an item's name: the name, when it has no title, else the
// title with the name beside it in the name's own type, so that a title that reads as another
// item's name ("list_files") never passes for that item.
export function TitledName({ title, name, as = "span", className, ...rest }: TitledNameProps) {
  const shown = typeof title === "string" && title !== "" ? title : name;
  return (
    <>
      <ClippedText as={as} text={shown} className={className} data-testid={rest["data-testid"]} />
      {shown !== name && <ClippedText as="span" text={name} className="font-mono text-[0.7rem] font-normal text-muted" data-testid="item-name" />}
    </>
  );
}
