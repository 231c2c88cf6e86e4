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

// The shown part of a content, coloured, with numbered lines.
function NumberedLines({ text, language }: { text: string; language: ContentLanguage }) {
  const lines = text.split("\n").length;
  return (
    <div className="flex font-mono text-[13px] leading-[1.6]" style={{ padding: "2rem" }} data-testid="resource-content" data-language={language}>
      <div aria-hidden className="select-none pr-4 text-right text-black/35 dark:text-white/35" style={{ minWidth: "3em" }}>
        {Array.from({ length: lines }, (_, i) => <div key={i}>{i + 1}</div>)}
      </div>
      <pre className="min-w-0 flex-1 overflow-x-auto">
        <code dangerouslySetInnerHTML={{ __html: contentMarkup(text, language) }} />
      </pre>
    </div>
  );
}

// A resource's content. The text is the server's: it reaches the page only as escaped markup, and
// a long one only by its head.
export function ResourceContent({ text, language }: { text: string; language: ContentLanguage }) {
  const file = FILES[language];
  return (
    <PreviewedText text={text} fileName={file.name} type={file.type}>
      {(shown) => <NumberedLines text={shown} language={language} />}
    </PreviewedText>
  );
}
