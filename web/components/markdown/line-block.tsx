import type { LineBlock } from "./blocks";
import { InlineText } from "./inline-text";

const INDENT_PX_PER_SPACE = 8;

export function LineBlockView({ block }: { block: LineBlock }) {
  switch (block.kind) {
    case "heading":
      if (block.level === 1) return <h1 className="mt-4 mb-2 text-xl font-bold">{block.text}</h1>;
      if (block.level === 2) return <h2 className="mt-3 mb-2 text-lg font-semibold">{block.text}</h2>;
      return <h3 className="mt-3 mb-1 text-base font-semibold">{block.text}</h3>;
    case "quote":
      return <blockquote className="my-2 border-l-2 border-neutral-500 pl-3 italic text-neutral-400">{block.text}</blockquote>;
    case "rule":
      return <hr className="my-3 border-neutral-700" />;
    case "bullet":
      return (
        <div className="flex gap-2" style={{ marginLeft: block.indent * INDENT_PX_PER_SPACE }} data-testid="bullet">
          <span aria-hidden>•</span>
          <span><InlineText text={block.text} /></span>
        </div>
      );
    case "numbered":
      return (
        <div className="flex gap-2" style={{ marginLeft: block.indent * INDENT_PX_PER_SPACE }} data-testid="numbered">
          <span>{block.number}.</span>
          <span><InlineText text={block.text} /></span>
        </div>
      );
    case "gap":
      return <div className="h-2" />;
    default:
      return <p className="my-1"><InlineText text={block.text} /></p>;
  }
}
