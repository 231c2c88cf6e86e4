"use client";
import { useEffect } from "react";
import { fetchStudioUsageStatus } from "@/lib/account";
import { activeMessages, studioChat, useChatTabStore } from "@/lib/chat";
import { listChatHistory } from "@/lib/gateway";
import { useProjectTabStore, useStudioStore } from "@/lib/stores";
import { loadStoredVoiceSettings, speakNewestReply } from "@/lib/voice";
import { useChatViewStore } from "./chat-view-store";
import { syncActiveChatTab } from "./tab-rules";

// The chat screen's work while it is open: the active tab follows the project tabs, the
// conversation's tools and prompts are loaded, widget calls continue the chat, replies are spoken.
export function useChatScreen(signedIn: boolean): void {
  useEffect(() => {
    loadStoredVoiceSettings();
    const stopItems = studioChat.watchConversationItems();
    const stopWidgets = studioChat.watchWidgetToolCalls();
    let projectPath = useProjectTabStore.getState().getActiveTab()?.project.path;
    let allMode = useProjectTabStore.getState().isAllMode;
    let connected = useProjectTabStore.getState().getConnectedTabs().length;
    const sync = (changed: boolean) => syncActiveChatTab(useChatTabStore.getState(), useProjectTabStore.getState(), changed);
    sync(true);
    const stopProjects = useProjectTabStore.subscribe((s) => {
      const path = s.getActiveTab()?.project.path;
      const count = s.getConnectedTabs().length;
      if (path === projectPath && s.isAllMode === allMode && count === connected) return;
      const changed = path !== projectPath;
      projectPath = path;
      allMode = s.isAllMode;
      connected = count;
      sync(changed);
    });
    let spokenFrom = activeMessages();
    const stopSpeaking = useChatTabStore.subscribe(() => {
      const messages = activeMessages();
      if (messages === spokenFrom) return;
      spokenFrom = messages;
      speakNewestReply(messages);
    });
    return () => {
      stopItems();
      stopWidgets();
      stopProjects();
      stopSpeaking();
    };
  }, []);

  const { tinselGateToken, currentOrganizationId, studioUsageStatus } = useStudioStore();
  useEffect(() => {
    if (signedIn && tinselGateToken && currentOrganizationId && !studioUsageStatus) void fetchStudioUsageStatus();
  }, [signedIn, tinselGateToken, currentOrganizationId, studioUsageStatus]);
  useEffect(() => {
    if (!signedIn) return;
    void listChatHistory().then((history) => useChatViewStore.setState({ history }));
  }, [signedIn]);
}
