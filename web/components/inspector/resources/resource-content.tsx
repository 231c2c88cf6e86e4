"use client";
import { escapeMarkup, highlightCode } from "@/components/markdown";
import { PreviewedText } from "@/components/shared/previewed-text";
import type { ContentLanguage } from "./resource-rules";

// Markup of the content: coloured JSON or YAML, escaped plain text otherwise.
const contentMarkup = (text: string, language: ContentLanguage) => (language === "text" ? escapeMarkup(text) : highlightCode(text, language));

const FILES: Record<ContentLanguage, { name: string; type: string }> = {
  json: { name: "resource.json", type: "application/json" },
  yaml: { name: "resource.yaml", type: "application/yaml" },
  text: { name: "resource.txt", type: "text/plain" },
};

// The shown part of a content, coloured, with numbered lines. Lines are not wrapped: the box
// around the content scrolls sideways (its scroll bar stays at the bottom of the view), and the
// numbers stay in place meanwhile. The numbers are one text, a line each: thousands of boxes
// cost the page far more to lay out.
function NumberedLines({ text, language }: { text: string; language: ContentLanguage }) {
  const lines = text.split("\n").length;
  const numbers = Array.from({ length: lines }, (_, i) => i + 1).join("\n");
  return (
    <div className="flex w-max min-w-full font-mono text-[13px] leading-[1.6]" style={{ padding: "2rem" }} data-testid="resource-content" data-language={language}>
      <div aria-hidden className="sticky left-0 select-none whitespace-pre bg-background pr-4 text-right text-black/35 dark:text-white/35" style={{ minWidth: "3em" }}>
        {numbers}
      </div>
      <pre className="flex-1">
        <code dangerouslySetInnerHTML={{ __html: contentMarkup(text, language) }} />
      </pre>
    </div>
  );
}

// Prose (Markdown): each line wraps at the view's edge, its number (drawn by the page, not part
// of the text) beside its first row.
const NUMBERED_LINE = "relative block min-h-[1.6em] pl-[calc(3em+1rem)] [counter-increment:line] "
  + "before:absolute before:left-0 before:w-[3em] before:select-none before:text-right before:content-[counter(line)] "
  + "before:text-black/35 dark:before:text-white/35";

function WrappedLines({ text }: { text: string }) {
  return (
    <pre className="whitespace-pre-wrap font-mono text-[13px] leading-[1.6] [overflow-wrap:anywhere]" style={{ padding: "2rem" }}
      data-testid="resource-content" data-language="text" data-wrapped="">
      <code className="block [counter-reset:line]">
        {text.split("\n").map((line, i) => <span key={i} className={NUMBERED_LINE}>{line}</span>)}
      </code>
    </pre>
  );
}

// A resource's content. The text is the server's: it reaches the page only as escaped markup (or
// as text), and a long one only by its head. `wrap` wraps the lines of plain text.
export function ResourceContent({ text, language, wrap = false }: { text: string; language: ContentLanguage; wrap?: boolean }) {
  const file = FILES[language];
  return (
    <PreviewedText text={text} fileName={file.name} type={file.type}>
      {(shown) => (wrap && language === "text" ? <WrappedLines text={shown} /> : <NumberedLines text={shown} language={language} />)}
    </PreviewedText>
  );
}
