import { parseInline } from "./inline";

// One line's inline marks as elements; the text is never read as markup.
export function InlineText({ text }: { text: string }) {
  return (
    <>
      {parseInline(text).map((mark, index) => {
        switch (mark.kind) {
          case "code":
            return (
              <code key={index} className="rounded bg-neutral-800 px-1 py-0.5 font-mono text-[0.9em]">
                {mark.text}
              </code>
            );
          case "bold":
            return <strong key={index}>{mark.text}</strong>;
          case "italic":
            return <em key={index}>{mark.text}</em>;
          case "link":
            return (
              <a key={index} href={mark.href} target="_blank" rel="noopener noreferrer" className="text-blue-400 underline">
                {mark.text}
              </a>
            );
          default:
            return <span key={index}>{mark.text}</span>;
        }
      })}
    </>
  );
}
