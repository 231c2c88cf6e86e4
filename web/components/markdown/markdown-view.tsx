"use client";
import { useEffect, useRef, useState } from "react";
import { splitContent, textLines } from "./blocks";
import { CodeBlock } from "./code-block";
import { LineBlockView } from "./line-block";

const COPIED_MS = 2000;

// Markdown-like text from people or models, shown without ever reading it as markup.
export function MarkdownView({ content }: { content?: unknown }) {
  const [copiedBlock, setCopiedBlock] = useState<number | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);

  if (typeof content !== "string" || content === "") return null;

  const copy = async (index: number, code: string) => {
    try {
      await navigator.clipboard.writeText(code);
      setCopiedBlock(index);
      if (timer.current) clearTimeout(timer.current);
      timer.current = setTimeout(() => setCopiedBlock(null), COPIED_MS);
    } catch (error) {
      console.error("Failed to copy code:", error);
    }
  };

  return (
    <div className="markdown-view text-sm leading-relaxed">
      {splitContent(content).map((part, index) =>
        part.kind === "code" ? (
          <CodeBlock
            key={index}
            language={part.language}
            code={part.code}
            copied={copiedBlock === index}
            onCopy={() => void copy(index, part.code)}
          />
        ) : (
          textLines(part.text).map((block, line) => <LineBlockView key={`${index}-${line}`} block={block} />)
        ),
      )}
    </div>
  );
}
