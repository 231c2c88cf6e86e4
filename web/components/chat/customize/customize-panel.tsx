"use client";
import { useState } from "react";
import { classNames } from "@/components/ui";
import { clearConversation, languageLabel, useChatScreenStore } from "@/lib/chat";
import { useOpsFlowStore } from "@/lib/ops-flow";
import { useStudioStore } from "@/lib/stores";
import { useChatViewStore } from "../chat-view-store";
import { AiBehaviorPanel } from "./ai-behavior-panel";
import { timeZoneLabel } from "./customize-rules";
import { HistoryPanel } from "./history-panel";
import { PanelRow } from "./panel-parts";
import { CursorPanel, cursorLabel, LanguagePanel, RenderPanel, StrictModePanel, TimeZonePanel } from "./settings-panels";
import { UsagePanel } from "./usage-panel";
import { ViewModePanel, viewModeLabel } from "./view-mode-panel";

type SubPanelName = "view" | "ai" | "render" | "strict" | "cursor" | "timezone" | "language" | "usage" | "history";

// Clears the active conversation and the operation-flow trace.
export function clearChat(): void {
  clearConversation();
  useOpsFlowStore.getState().clearSession();
}

export function CustomizePanel() {
  const [open, setOpen] = useState<SubPanelName | null>(null);
  // The usage status as it was when the sub-panel opened.
  const [usageAtOpen, setUsageAtOpen] = useState(useStudioStore.getState().studioUsageStatus);
  const { strictMode, cursorCapabilities, chatTimezone } = useStudioStore();
  const { viewMode, opsFlowOpen, history } = useChatViewStore();
  const outputLanguage = useChatScreenStore((s) => s.outputLanguage);
  const back = () => setOpen(null);
  const show = (name: SubPanelName) => () => {
    if (name === "usage") setUsageAtOpen(useStudioStore.getState().studioUsageStatus);
    setOpen(name);
  };

  const sub = open && {
    view: <ViewModePanel onBack={back} />,
    ai: <AiBehaviorPanel onBack={back} />,
    render: <RenderPanel onBack={back} />,
    strict: <StrictModePanel onBack={back} />,
    cursor: <CursorPanel onBack={back} />,
    timezone: <TimeZonePanel onBack={back} />,
    language: <LanguagePanel value={outputLanguage} onBack={back} />,
    usage: <UsagePanel initial={usageAtOpen} onBack={back} />,
    history: <HistoryPanel gateway={history} onBack={back} />,
  }[open];

  return (
    <aside aria-label="Customize" className={classNames("flex shrink-0 flex-col gap-3 overflow-y-auto border-l border-foreground/10 p-3", open ? "w-80" : "w-60")}>
      {sub || (
        <>
          <h2 className="text-sm font-semibold">Customize</h2>
          <section className="flex flex-col">
            <h3 className="px-2 text-xs uppercase text-muted">Tools</h3>
            <PanelRow label="View Mode" value={viewModeLabel(viewMode)} onClick={show("view")} />
            <PanelRow label="Operation Flow" value={opsFlowOpen ? "On" : "Off"} onClick={() => useChatViewStore.setState({ opsFlowOpen: !opsFlowOpen })} />
            <PanelRow label="AI Behavior" onClick={show("ai")} />
            <PanelRow label="Render" onClick={show("render")} />
          </section>
          <section className="flex flex-col">
            <h3 className="px-2 text-xs uppercase text-muted">Settings</h3>
            <PanelRow label="Strict Mode" value={strictMode} onClick={show("strict")} />
            <PanelRow label="Cursor" value={cursorLabel(cursorCapabilities)} onClick={show("cursor")} />
            <PanelRow label="Time zone" value={timeZoneLabel(chatTimezone)} onClick={show("timezone")} />
            <PanelRow label="Language" value={languageLabel(outputLanguage)} onClick={show("language")} />
            <PanelRow label="Clear Chat" onClick={clearChat} />
          </section>
          <section className="flex flex-col">
            <h3 className="px-2 text-xs uppercase text-muted">Account</h3>
            <PanelRow label="Usage & Billing" onClick={show("usage")} />
            <PanelRow label="Chat History" onClick={show("history")} />
            <PanelRow label="Logs" />
          </section>
        </>
      )}
    </aside>
  );
}
