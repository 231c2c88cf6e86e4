"use client";
import { ArrowDownToLine, Check, Copy, Download, Pause, Play, Trash2 } from "lucide-react";
import { useState } from "react";
import { Badge, IconButton, classNames } from "@/components/ui";
import { useCopyMark } from "@/components/ui/use-copy-mark";
import { jsonText } from "@/lib/text-preview";
import { savedFileNotice, saveTextFileFollowed } from "@/components/shared/save-file";
import { downloadFileName, type LogViewEntry } from "./log-view";
import { ROW_COPIED_MS } from "./log-row";

interface LogsHeaderProps {
  // Null in all-projects mode, where no connection type is shown.
  connectionType: string | null;
  httpView: boolean;
  streaming: boolean;
  onStreamingChange: (on: boolean) => void;
  autoScroll: boolean;
  onAutoScrollChange: (on: boolean) => void;
  visible: LogViewEntry[];
  onClear: () => void;
}

export function LogsHeader({ connectionType, httpView, streaming, onStreamingChange, autoScroll, onAutoScrollChange, visible, onClear }: LogsHeaderProps) {
  const { copied, copy } = useCopyMark<true>("Failed to copy to the clipboard:", ROW_COPIED_MS);
  const [saveNotice, setSaveNotice] = useState<{ text: string; failed: boolean } | null>(null);

  const download = async () => {
    const name = downloadFileName();
    setSaveNotice({ text: `Saving ${name}…`, failed: false });
    const outcome = await saveTextFileFollowed(name, jsonText(visible), "application/json");
    setSaveNotice({ text: savedFileNotice(name, outcome), failed: outcome?.saved === false });
  };

  return (
    <header className="flex items-center justify-between gap-4 border-b border-foreground/10 px-4 py-3">
      <div>
        <div className="flex items-center gap-2">
          <h1 className="text-xl font-semibold">Logs</h1>
          {connectionType && <Badge>{connectionType}</Badge>}
        </div>
        <p className="text-xs text-muted">Server logs &amp; MCP traffic</p>
        {saveNotice && (
          <p role="status" data-testid="download-notice" className={classNames("text-xs [overflow-wrap:anywhere]", saveNotice.failed ? "text-red-500" : "text-muted")}>
            {saveNotice.text}
          </p>
        )}
      </div>
      <div className="flex items-center gap-1">
        {!httpView && (
          <IconButton
            icon={streaming ? Pause : Play}
            label={streaming ? "Pause server log streaming" : "Resume server log streaming"}
            onClick={() => onStreamingChange(!streaming)}
          />
        )}
        <IconButton icon={ArrowDownToLine} label="Auto-scroll" aria-pressed={autoScroll} variant={autoScroll ? "secondary" : "ghost"} onClick={() => onAutoScrollChange(!autoScroll)} />
        <IconButton icon={copied ? Check : Copy} label="Copy all logs" onClick={() => void copy(jsonText(visible), true)} />
        <IconButton icon={Download} label="Download logs" onClick={() => void download()} />
        <IconButton icon={Trash2} label="Clear all logs" onClick={onClear} />
      </div>
    </header>
  );
}
