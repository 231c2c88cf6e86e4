"use client";
import { useChatTabStore } from "@/lib/chat";
import { useProjectTabStore } from "@/lib/stores";
import { connectionNotice } from "./tab-rules";

export function ConnectionNoticeBar() {
  const tab = useChatTabStore((s) => s.getActiveTab());
  const projects = useProjectTabStore();
  const notice = connectionNotice(tab, projects);
  if (!notice) return null;
  return (
    <div role="note" className="border-b border-foreground/10 bg-amber-500/10 px-4 py-2 text-xs">
      <strong>{notice.title}</strong>{notice.text.startsWith(" ") ? notice.text : <> {notice.text}</>}
    </div>
  );
}
