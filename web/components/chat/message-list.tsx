"use client";
import { Bot } from "lucide-react";
import { useEffect, useRef } from "react";
import { useChatScreenStore } from "@/lib/chat";
import type { ChatMessage, ChatTool } from "@/lib/gateway";
import { useStudioStore } from "@/lib/stores";
import { MessageView } from "./message-view";
import { isShown } from "./tool-call-data";
import { WelcomeView } from "./welcome-view";

const NEAR_END_PX = 100;

export function MessageList({ messages, compact, onSend }: { messages: ChatMessage[]; compact: boolean; onSend: (text: string) => void }) {
  const isRunning = useChatScreenStore((s) => s.isRunning);
  const tools = useStudioStore((s) => s.tools) as ChatTool[];
  const { isHydrated, renderUiWidgets, renderTextResponse } = useStudioStore();
  // Both count as on until the store is hydrated.
  const flags = { widgets: !isHydrated || renderUiWidgets, text: !isHydrated || renderTextResponse };
  const box = useRef<HTMLDivElement>(null);
  const nearEnd = useRef(true);

  useEffect(() => {
    const el = box.current;
    if (el && nearEnd.current) el.scrollTo?.({ top: el.scrollHeight, behavior: "smooth" });
  }, [messages, isRunning]);

  const onScroll = () => {
    const el = box.current;
    if (el) nearEnd.current = el.scrollHeight - el.scrollTop - el.clientHeight <= NEAR_END_PX;
  };

  return (
    <div ref={box} onScroll={onScroll} className="flex-1 overflow-y-auto p-4" aria-label="Messages">
      {messages.length === 0 && !isRunning ? (
        <WelcomeView compact={compact} onSend={onSend} />
      ) : (
        <div className="flex flex-col gap-4">
          {messages.filter((m) => isShown(m, tools, flags)).map((m, i) => <MessageView key={i} message={m} tools={tools} flags={flags} />)}
          {isRunning && (
            <div className="flex items-center gap-2 text-sm text-muted" role="status">
              <Bot className="h-5 w-5" aria-hidden /><span className="animate-pulse">• • •</span> Thinking...
            </div>
          )}
        </div>
      )}
    </div>
  );
}
