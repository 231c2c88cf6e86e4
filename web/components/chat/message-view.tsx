"use client";
import { Bot, FileText } from "lucide-react";
import { MarkdownView } from "@/components/markdown";
import { PreviewedText } from "@/components/shared/previewed-text";
import type { ChatMessage, ChatTool } from "@/lib/gateway";
import { callView, type RenderFlags } from "./tool-call-data";
import { ToolCallView } from "./tool-call-view";

function Attachment({ file }: { file: NonNullable<ChatMessage["file"]> }) {
  if (file.type.startsWith("image/")) return <img src={file.data} alt={file.name} className="max-h-48 rounded" />;
  return (
    <div className="flex items-center gap-2 rounded border border-foreground/10 p-2 text-xs">
      <FileText className="h-4 w-4" aria-hidden /> <span>{file.name}</span> <span className="text-muted">{file.type}</span>
    </div>
  );
}

// One user or assistant message; model text only through the Markdown view, user text as plain text.
export function MessageView({ message, tools, flags }: { message: ChatMessage; tools: ChatTool[]; flags: RenderFlags }) {
  if (message.role === "user") {
    return (
      <div className="flex flex-col items-end gap-1" data-message="user">
        <span className="text-xs text-muted">You</span>
        {message.content && <div className="max-w-[80%] whitespace-pre-wrap rounded-lg bg-accent/10 px-3 py-2 text-sm">{message.content}</div>}
        {message.file && <Attachment file={message.file} />}
      </div>
    );
  }
  return (
    <div className="flex gap-2" data-message="assistant">
      <Bot className="mt-1 h-5 w-5 shrink-0" aria-hidden />
      <div className="flex min-w-0 flex-1 flex-col gap-2">
        {flags.text && message.content?.trim() && (
          <PreviewedText text={message.content} fileName="chat-message.txt">{(shown) => <MarkdownView content={shown} />}</PreviewedText>
        )}
        {message.file && <Attachment file={message.file} />}
        {(message.toolCalls ?? []).map((call) => <ToolCallView key={call.id} view={callView(call, tools, flags)} />)}
      </div>
    </div>
  );
}
