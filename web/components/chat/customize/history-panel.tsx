"use client";
import { useState } from "react";
import { SearchField, classNames } from "@/components/ui";
import { useChatTabStore } from "@/lib/chat";
import type { ChatHistoryItem } from "@/lib/gateway";
import { historyAge, historyEntries, historyIdText } from "./customize-rules";
import { SubPanel } from "./panel-parts";

const DOTS: Record<ChatHistoryItem["status"], string> = {
  success: "bg-emerald-500", warning: "bg-amber-500", error: "bg-red-500", neutral: "bg-gray-400",
};

export function HistoryPanel({ gateway, onBack }: { gateway: ChatHistoryItem[] | null; onBack: () => void }) {
  const { tabs, activeTabId, setActiveTab } = useChatTabStore();
  const [search, setSearch] = useState("");
  const entries = historyEntries(gateway, tabs, activeTabId, search);
  const now = Date.now();
  const choose = (id: string) => {
    // An id that is no local tab leaves none active: the screen then shows the fallback conversation.
    if (tabs.some((t) => t.id === id)) setActiveTab(id);
    else useChatTabStore.setState({ activeTabId: null });
    onBack();
  };
  return (
    <SubPanel title="Chat History" onBack={onBack}>
      <SearchField value={search} onChange={setSearch} label="Search history" />
      {entries.length === 0 ? (
        <p className="text-xs text-muted">{search.trim() ? "No matching chats." : "No chat history yet."}</p>
      ) : (
        <ul className="flex max-h-96 flex-col gap-1 overflow-y-auto">
          {entries.map((item) => (
            <li key={item.id}>
              <button type="button" onClick={() => choose(item.id)} className="flex w-full items-start gap-2 rounded px-2 py-1.5 text-left hover:bg-foreground/5">
                <span aria-label={item.status} className={classNames("mt-1.5 h-2 w-2 shrink-0 rounded-full", DOTS[item.status])} />
                <span className="flex min-w-0 flex-col">
                  <span className="truncate text-sm">{item.title}</span>
                  <span className="text-xs text-muted">{historyIdText(item.id)} · {historyAge(item.createdAt, now)}</span>
                </span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </SubPanel>
  );
}
