"use client";
import { Check, Copy, Loader2 } from "lucide-react";
import { PreviewedText } from "@/components/shared/previewed-text";
import { Button, classNames, TitledName } from "@/components/ui";
import { CenteredMessage } from "../shared/centered-message";
import { messageText, type Prompt, type PromptResult } from "./prompt-rules";

interface PromptDetailProps {
  prompt: Prompt | undefined;
  executing: boolean;
  result: PromptResult | null;
  copied: boolean;
  onCopy: () => void;
}

function Results({ result, copied, onCopy }: { result: PromptResult; copied: boolean; onCopy: () => void }) {
  const messages = "messages" in result && Array.isArray(result.messages) ? result.messages : [];
  return (
    <div className="space-y-4 p-6">
      <div className="flex items-center justify-between">
        <h3 className="font-semibold">Execution Results</h3>
        <Button size="sm" icon={copied ? Check : Copy} onClick={onCopy}>{copied ? "Copied!" : "Copy"}</Button>
      </div>
      {messages.map((message, index) => (
        <div key={index} data-testid="prompt-message" className={classNames("flex flex-col gap-1", message.role === "user" ? "items-end" : "items-start")}>
          <span className="text-xs font-semibold uppercase text-muted">{message.role}</span>
          <PreviewedText text={messageText(message.content)} fileName={`prompt-message-${index + 1}.txt`}>
            {(shown) => <pre className="max-w-full whitespace-pre-wrap break-words rounded-md bg-foreground/5 p-3 font-mono text-sm">{shown}</pre>}
          </PreviewedText>
        </div>
      ))}
      {"error" in result && (
        <div role="alert" className="rounded-md border border-red-500/30 bg-red-500/10 p-3">
          <p className="font-semibold text-red-600 dark:text-red-400">Execution Error</p>
          <PreviewedText text={result.error} fileName="prompt-error.txt">
            {(shown) => <p className="whitespace-pre-wrap break-words text-sm">{shown}</p>}
          </PreviewedText>
        </div>
      )}
    </div>
  );
}

// The right side: the selected prompt and the messages its last run expanded into.
export function PromptDetail({ prompt, executing, result, copied, onCopy }: PromptDetailProps) {
  if (!prompt) {
    return <CenteredMessage title="No Prompt Selected">Select a prompt template from the library to configure context and view instruction sets.</CenteredMessage>;
  }
  return (
    <section className="flex min-w-0 flex-1 flex-col overflow-auto" data-testid="prompt-detail">
      <header className="border-b border-foreground/10 p-6">
        <TitledName as="h2" title={prompt.title} name={prompt.name} className="text-xl font-semibold" data-testid="prompt-title" />
        <p className="text-sm text-muted [overflow-wrap:anywhere]">{prompt.description || "Prompt template for LLM interactions"}</p>
      </header>
      {executing ? (
        <CenteredMessage title="Processing Prompt">
          <Loader2 aria-hidden className="mx-auto mb-2 h-5 w-5 animate-spin" />
          Awaiting server expansion and context synthesis...
        </CenteredMessage>
      ) : result ? (
        <Results result={result} copied={copied} onCopy={onCopy} />
      ) : (
        <CenteredMessage title="System Ready">
          Configure prompt arguments in the sidebar and click <strong>RUN PROMPT</strong> to initiate context synthesis and view the resulting prompt sequence.
        </CenteredMessage>
      )}
    </section>
  );
}
