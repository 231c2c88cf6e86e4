import { create } from "zustand";
import { lastPathSegment } from "@/lib/api/connection-keys";
import type { ChatMessage } from "@/lib/gateway";
import { uniqueId } from "@/lib/ids";
import { withoutTab } from "@/lib/stores/tab-removal";
import type { ChatTab } from "./chat-tab";
import { readTabs, saveTabs } from "./persisted-tabs";
import { estimateMessageTokens } from "./tokens";

// The chat conversations as tabs. The list is saved after every change; the active tab is not.

export const ALL_PROJECTS_TAB_NAME = "Chat - All Projects";

export function defaultTabName(projectPath: string | null): string {
  return projectPath === null ? ALL_PROJECTS_TAB_NAME : `Chat - ${lastPathSegment(projectPath)}`;
}

export interface ChatTabStore {
  tabs: ChatTab[];
  activeTabId: string | null;
  createTab: (projectPath: string | null, name?: string) => string;
  removeTab: (id: string) => void;
  setActiveTab: (id: string) => void;
  getActiveTab: () => ChatTab | null;
  getActiveMessages: () => ChatMessage[];
  addMessage: (message: ChatMessage) => void;
  clearMessages: () => void;
}

export const useChatTabStore = create<ChatTabStore>((set, get) => {
  const setTabs = (tabs: ChatTab[], activeTabId = get().activeTabId) => {
    set({ tabs, activeTabId });
    saveTabs(tabs);
  };
  const mapActive = (change: (tab: ChatTab) => ChatTab) => {
    const { tabs, activeTabId } = get();
    if (!tabs.some((t) => t.id === activeTabId)) return;
    setTabs(tabs.map((t) => (t.id === activeTabId ? change(t) : t)));
  };

  return {
    tabs: readTabs(),
    activeTabId: null,

    createTab: (projectPath, name) => {
      const now = Date.now();
      const tab: ChatTab = {
        id: uniqueId("chat_", 9), name: name ?? defaultTabName(projectPath), projectPath,
        messages: [], usedTokens: 0, createdAt: now, lastMessageAt: now,
      };
      setTabs([...get().tabs, tab], tab.id);
      return tab.id;
    },

    removeTab: (id) => {
      const removed = withoutTab(get().tabs, id, get().activeTabId);
      if (removed) setTabs(removed.rest, removed.active);
    },

    setActiveTab: (id) => {
      if (get().tabs.some((t) => t.id === id)) set({ activeTabId: id });
    },

    getActiveTab: () => get().tabs.find((t) => t.id === get().activeTabId) ?? null,
    getActiveMessages: () => get().getActiveTab()?.messages ?? [],

    addMessage: (message) => mapActive((tab) => ({
      ...tab,
      messages: [...tab.messages, message],
      usedTokens: tab.usedTokens + estimateMessageTokens(message),
      lastMessageAt: Date.now(),
    })),

    // The token count stays: a conversation at its limit stays closed.
    clearMessages: () => mapActive((tab) => ({ ...tab, messages: [] })),
  };
});
