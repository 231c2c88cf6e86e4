"use client";
import { Check, Copy } from "lucide-react";
import { highlightCode } from "./highlight";

interface CodeBlockProps {
  language: string;
  code: string;
  copied: boolean;
  onCopy: () => void;
}

export function CodeBlock({ language, code, copied, onCopy }: CodeBlockProps) {
  return (
    <div className="my-3 overflow-hidden rounded-md border border-neutral-700 bg-neutral-900" data-testid="code-block">
      <div className="flex items-center justify-between border-b border-neutral-700 px-3 py-1 text-xs text-neutral-400">
        <span data-testid="code-language">{language}</span>
        <button type="button" onClick={onCopy} className="flex items-center gap-1 hover:text-neutral-200">
          {copied ? <Check size={12} aria-hidden /> : <Copy size={12} aria-hidden />}
          {copied ? "Copied!" : "Copy"}
        </button>
      </div>
      {/* The markup comes from highlightCode alone, which escapes every token of the code. */}
      <pre className="overflow-x-auto p-3 text-sm">
        <code dangerouslySetInnerHTML={{ __html: highlightCode(code, language) }} />
      </pre>
    </div>
  );
}
