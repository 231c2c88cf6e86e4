"use client";
import { Bot } from "lucide-react";
import { OpsFlowPanel } from "@/components/ops-flow";
import { SignInGate } from "@/components/shared";
import { PAGE_NAMES, usePageView } from "@/lib/analytics";
import { activeMessages, studioChat, useChatTabStore } from "@/lib/chat";
import type { ChatMessage } from "@/lib/gateway";
import { useProjectTabStore, useStudioStore } from "@/lib/stores";
import { frameOf, useChatViewStore } from "./chat-view-store";
import { ChatTabBar } from "./chat-tab-bar";
import { ConnectionNoticeBar } from "./connection-notice";
import { CustomizePanel } from "./customize/customize-panel";
import { AccessErrorDialog } from "./dialogs/access-error-dialog";
import { AuthErrorDialog, ToolApprovalDialog } from "./dialogs/chat-dialogs";
import { ModelAccessDialog } from "./dialogs/model-access-dialog";
import { PromptDialog } from "./dialogs/prompt-dialog";
import { InputBar } from "./input-bar";
import { MessageList } from "./message-list";
import { useChatScreen } from "./use-chat-screen";
import { useVoiceListening, VoiceOverlay } from "./voice/voice-overlay";
import { VoiceSettingsDialog } from "./voice/voice-settings-dialog";
import { VoiceUnavailableDialog } from "./voice/voice-unavailable-dialog";

export const GATE_DESCRIPTION = "AI Chat connects to Tinselgate to run language models and tool calls. Sign in to start chatting with your MCP tools.";
const FRAME_MARGIN_PX = 140;
const NARROW_PX = 500;

function GatePreview() {
  return (
    <div className="flex flex-col gap-4 p-8">
      <h1 className="text-2xl font-semibold">AI Chat</h1>
      <p className="text-sm text-muted">Start a conversation with your MCP tools</p>
      {["90%", "70%", "55%"].map((w) => <div key={w} className="h-6 rounded bg-foreground/10" style={{ width: w }} />)}
    </div>
  );
}

const send = (text: string) => void studioChat.handleSend(text);

function Conversation({ messages, compact }: { messages: ChatMessage[]; compact: boolean }) {
  return (
    <div className="flex h-full min-h-0 flex-col">
      <MessageList messages={messages} compact={compact} onSend={send} />
      <InputBar compact={compact} />
    </div>
  );
}

function ChatArea() {
  const view = useChatViewStore();
  // Re-read on every change of the tabs or of the fallback conversation.
  useChatTabStore((s) => s.tabs);
  useChatTabStore((s) => s.activeTabId);
  useStudioStore((s) => s.chatMessages);
  const messages = activeMessages();
  const frame = frameOf(view);
  if (!frame) return <Conversation messages={messages} compact={false} />;
  return (
    <div className="flex h-full items-start justify-center overflow-auto p-4">
      <div data-frame={view.viewMode} className={`overflow-y-auto border border-foreground/20 ${view.viewMode === "mobile" ? "rounded-[2rem] border-4" : "rounded"}`}
        style={{ width: frame.width, height: frame.height, maxHeight: `calc(100vh - ${FRAME_MARGIN_PX}px)` }}>
        <div className={frame.width <= NARROW_PX ? "text-sm" : undefined} style={{ height: "100%" }}>
          <Conversation messages={messages} compact />
        </div>
      </div>
    </div>
  );
}

export function ChatScreen() {
  const { tinselGateToken, tinselGateUser } = useStudioStore();
  const signedIn = Boolean(tinselGateToken && tinselGateUser);
  usePageView(PAGE_NAMES.CHAT);
  useChatScreen(signedIn);
  useVoiceListening();
  const opsFlowOpen = useChatViewStore((s) => s.opsFlowOpen);
  const anyConnected = useProjectTabStore((s) => s.getConnectedTabs().length > 0);
  const severalTabs = useChatTabStore((s) => s.tabs.length > 1);
  const tabBar = anyConnected || severalTabs;

  if (!signedIn) {
    return <SignInGate feature="AI Chat" icon={<Bot className="h-10 w-10" aria-hidden />} description={GATE_DESCRIPTION} preview={<GatePreview />} />;
  }
  return (
    <main className="flex h-screen min-h-0">
      <div className="flex min-w-0 flex-1 flex-col">
        {tabBar && <ChatTabBar />}
        <ConnectionNoticeBar />
        <div className="flex min-h-0 flex-1">
          <div className={opsFlowOpen ? "w-3/5 min-w-0" : "w-full min-w-0"}><ChatArea /></div>
          {opsFlowOpen && <div className="w-2/5 min-w-0 border-l border-foreground/10"><OpsFlowPanel /></div>}
        </div>
      </div>
      <CustomizePanel />
      <ToolApprovalDialog />
      <AuthErrorDialog />
      <AccessErrorDialog />
      <ModelAccessDialog />
      <PromptDialog />
      <VoiceOverlay />
      <VoiceSettingsDialog />
      <VoiceUnavailableDialog />
    </main>
  );
}
