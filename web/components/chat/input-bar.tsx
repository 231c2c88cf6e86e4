"use client";
import { Mic, Paperclip, Send, X } from "lucide-react";
import { useRef } from "react";
import { OptionPicker } from "@/components/shared";
import { Button, IconButton } from "@/components/ui";
import { ATTACHMENT_ACCEPT, MAX_CHAT_TOKENS, studioChat, useChatScreenStore, useChatTabStore, type ChatAttachment } from "@/lib/chat";
import { ANALYTICS_EVENTS, trackEvent } from "@/lib/analytics";
import { useStudioStore } from "@/lib/stores";
import { startVoice } from "@/lib/voice";
import { allowedCatalogue, modelGroups } from "./model-groups";
import { newChatName } from "./tab-rules";
import { TokenGauge } from "./token-gauge";

export const ATTACHMENT_NOT_SENT_TEXT = "The file is shown in the chat but not sent to the model.";

function startNewChat(): void {
  const tabs = useChatTabStore.getState();
  const tab = tabs.getActiveTab();
  tabs.createTab(tab?.projectPath ?? null, newChatName(tab?.name ?? "Chat"));
}

export function InputBar({ compact }: { compact: boolean }) {
  const { input, isRunning, setInput } = useChatScreenStore();
  const { currentFile, currentModel, models, studioUsageStatus, elevenLabsApiKey, setCurrentFile, setCurrentModel } = useStudioStore();
  const usedTokens = useChatTabStore((s) => s.getActiveTab()?.usedTokens);
  const atLimit = (usedTokens ?? 0) >= MAX_CHAT_TOKENS;
  const picker = useRef<HTMLInputElement>(null);
  const file = currentFile as ChatAttachment | null;
  const allowed = allowedCatalogue(models, studioUsageStatus);
  const groups = compact
    ? modelGroups(allowed, { premium: "Premium", free: "Free" }, "Free", true)
    : modelGroups(allowed, { premium: "Premium Models", free: "Free Models" }, "Free", false);

  const chooseModel = (model: string) => {
    setCurrentModel(model);
    trackEvent(ANALYTICS_EVENTS.MODEL_CHANGED, { model });
  };

  return (
    <div className="border-t border-foreground/10 p-3">
      {file && (
        <div className="mb-2 flex flex-col gap-1 text-xs">
          <span className="flex items-center gap-2">
            <Paperclip className="h-3 w-3" aria-hidden /> {file.name}
            <IconButton icon={X} size="sm" label="Remove attachment" onClick={() => setCurrentFile(null)} />
          </span>
          <span className="text-muted">{ATTACHMENT_NOT_SENT_TEXT}</span>
        </div>
      )}
      {atLimit && (compact ? (
        <p className="mb-2 text-xs text-red-600">Context limit reached. Start a new chat.</p>
      ) : (
        <div className="mb-2 flex items-center justify-between gap-2 rounded border border-red-500/30 p-2 text-sm">
          <span><strong>Context limit reached</strong> You&apos;ve used 100k tokens. Please start a new chat.</span>
          <Button size="sm" onClick={startNewChat}>New Chat</Button>
        </div>
      ))}
      <div className="flex items-end gap-2">
        <textarea value={input} rows={compact ? 1 : 2} placeholder="Ask something..." aria-label="Message"
          disabled={isRunning || atLimit}
          onChange={(e) => setInput(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && !e.shiftKey) {
              e.preventDefault();
              void studioChat.handleSend();
            }
          }}
          className="flex-1 resize-none rounded border border-foreground/20 bg-transparent p-2 text-sm" />
        <IconButton icon={Send} label="Send" onClick={() => void studioChat.handleSend()} disabled={isRunning || atLimit} />
      </div>
      <div className="mt-2 flex items-center gap-2">
        <input ref={picker} type="file" hidden accept={ATTACHMENT_ACCEPT} aria-label="Attachment file"
          onChange={(e) => {
            void studioChat.handleFileUpload(e.target.files?.[0]);
            e.target.value = "";
          }} />
        <IconButton icon={Paperclip} size="sm" label="Attach" onClick={() => picker.current?.click()} />
        <div className="min-w-40">
          <OptionPicker value={currentModel} onChange={chooseModel} groups={groups} placeholder="Model" placement="top" />
        </div>
        {usedTokens !== undefined && <TokenGauge used={usedTokens} />}
        {elevenLabsApiKey && <IconButton icon={Mic} size="sm" label="Voice" onClick={() => startVoice("button")} />}
      </div>
    </div>
  );
}
