"use client";
import { useCopyMark } from "@/components/ui/use-copy-mark";
import { splitContent, textLines } from "./blocks";
import { CodeBlock } from "./code-block";
import { LineBlockView } from "./line-block";

// Markdown-like text from people or models, shown without ever reading it as markup.
export function MarkdownView({ content }: { content?: unknown }) {
  const { copied: copiedBlock, copy } = useCopyMark<number>("Failed to copy code:");

  if (typeof content !== "string" || content === "") return null;

  return (
    <div className="markdown-view text-sm leading-relaxed [overflow-wrap:anywhere]">
      {splitContent(content).map((part, index) =>
        part.kind === "code" ? (
          <CodeBlock
            key={index}
            language={part.language}
            code={part.code}
            copied={copiedBlock === index}
            onCopy={() => void copy(part.code, index)}
          />
        ) : (
          textLines(part.text).map((block, line) => <LineBlockView key={`${index}-${line}`} block={block} />)
        ),
      )}
    </div>
  );
}
