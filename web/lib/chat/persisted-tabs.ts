import type { ChatMessage } from "@/lib/gateway";
import { readJsonSetting, writeSetting } from "@/lib/stores/storage";
import type { ChatTab } from "./chat-tab";
import { redactSecrets } from "@/lib/redaction";
import { isRecord } from "@/lib/is-record";

// The saved form of the chat tabs: the newest messages of each, attachments without their data and
// messages without their credentials. Memory keeps everything.

export const CHAT_TABS_KEY = "marrowdesk_chat_tabs";
export const PERSISTED_MESSAGES_PER_TAB = 50;

export function savedMessage(message: ChatMessage): ChatMessage {
  const saved = { ...redactSecrets(message) };
  if (message.file) saved.file = { name: message.file.name, type: message.file.type } as ChatMessage["file"];
  return saved;
}

export function savedTabs(tabs: ChatTab[]): ChatTab[] {
  return tabs.map((tab) => ({ ...tab, messages: tab.messages.slice(-PERSISTED_MESSAGES_PER_TAB).map(savedMessage) }));
}

// Storage errors (a full quota) are logged by the storage layer; the tabs in memory stay whole.
export function saveTabs(tabs: ChatTab[]): void {
  let text: string;
  try {
    text = JSON.stringify(savedTabs(tabs));
  } catch (error) {
    console.warn("Failed to save chat tabs:", error);
    return;
  }
  writeSetting(CHAT_TABS_KEY, text);
}

// A message read back: an attachment saved without data gets empty data.
function restoredMessage(message: ChatMessage): ChatMessage {
  if (!isRecord(message.file)) return message;
  return { ...message, file: { name: String(message.file.name ?? ""), type: String(message.file.type ?? ""), data: typeof message.file.data === "string" ? message.file.data : "" } };
}

export function readTabs(): ChatTab[] {
  const stored = readJsonSetting(CHAT_TABS_KEY);
  if (!Array.isArray(stored)) return [];
  return stored
    .filter((tab): tab is ChatTab => isRecord(tab) && typeof tab.id === "string" && Array.isArray(tab.messages))
    .map((tab) => ({
      ...tab,
      messages: tab.messages.filter(isRecord).map((m) => restoredMessage(m as unknown as ChatMessage)),
      usedTokens: typeof tab.usedTokens === "number" && Number.isFinite(tab.usedTokens) ? tab.usedTokens : 0,
    }));
}
