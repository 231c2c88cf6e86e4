"use client";
import { FolderOpen, Layers, Plus, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { IconButton, classNames } from "@/components/ui";
import { useChatTabStore } from "@/lib/chat";
import { useProjectTabStore } from "@/lib/stores";
import { visibleTabs } from "./tab-rules";

function NewTabMenu({ onClose }: { onClose: () => void }) {
  const box = useRef<HTMLDivElement>(null);
  const connected = useProjectTabStore((s) => s.tabs).filter((t) => t.isConnected);
  useEffect(() => {
    const outside = (e: MouseEvent) => {
      if (!box.current?.contains(e.target as Node)) onClose();
    };
    document.addEventListener("mousedown", outside);
    return () => document.removeEventListener("mousedown", outside);
  }, [onClose]);
  const create = (path: string | null) => {
    useChatTabStore.getState().createTab(path);
    onClose();
  };
  return (
    <div ref={box} role="menu" aria-label="New Chat Tab" className="absolute left-0 top-full z-20 mt-1 w-60 rounded border border-foreground/10 bg-background p-1 shadow">
      <p className="px-2 py-1 text-xs font-semibold">New Chat Tab</p>
      <button type="button" role="menuitem" onClick={() => create(null)} className="w-full rounded px-2 py-1 text-left text-sm hover:bg-foreground/5">All Projects</button>
      {connected.length > 0 && <p className="px-2 py-1 text-xs text-muted">Project-Specific</p>}
      {connected.map((t) => (
        <button key={t.id} type="button" role="menuitem" onClick={() => create(t.project.path)}
          className="w-full rounded px-2 py-1 text-left text-sm hover:bg-foreground/5">{t.project.name}</button>
      ))}
    </div>
  );
}

export function ChatTabBar() {
  const { tabs, activeTabId, setActiveTab, removeTab } = useChatTabStore();
  const projects = useProjectTabStore();
  const [menu, setMenu] = useState(false);
  const shown = visibleTabs(tabs, projects);
  return (
    <div className="flex items-center gap-1 border-b border-foreground/10 px-2 py-1" role="tablist" aria-label="Chat tabs">
      {shown.map((tab) => (
        <div key={tab.id} className={classNames("flex max-w-48 items-center gap-1 rounded px-2 py-1 text-sm", tab.id === activeTabId ? "bg-foreground/10" : "hover:bg-foreground/5")}>
          <button type="button" role="tab" aria-selected={tab.id === activeTabId} onClick={() => setActiveTab(tab.id)} className="flex min-w-0 items-center gap-1">
            {tab.projectPath === null ? <Layers className="h-3 w-3 shrink-0" aria-hidden /> : <FolderOpen className="h-3 w-3 shrink-0" aria-hidden />}
            <span className="truncate">{tab.name}</span>
          </button>
          {shown.length > 1 && <IconButton icon={X} size="sm" label="Close tab" onClick={() => removeTab(tab.id)} />}
        </div>
      ))}
      <div className="relative">
        <IconButton icon={Plus} size="sm" label="New chat tab" onClick={() => setMenu(!menu)} />
        {menu && <NewTabMenu onClose={() => setMenu(false)} />}
      </div>
    </div>
  );
}
