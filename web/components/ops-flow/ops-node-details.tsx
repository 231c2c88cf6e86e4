"use client";
import { X } from "lucide-react";
import type { ReactNode } from "react";
import { PreviewedText } from "@/components/shared/previewed-text";
import { IconButton, VisibleName } from "@/components/ui";
import { countOf, formatDetailDuration, formatSize, formatTime, NODE_TYPES, type OpsNode } from "@/lib/ops-flow";

// The detail box of a clicked node. Everything in it is shown as text.

const json = (value: unknown) => (typeof value === "string" ? value : JSON.stringify(value, null, 2) ?? "");

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex justify-between gap-3">
      <span className="text-muted">{label}</span>
      <span className="truncate text-right">{children}</span>
    </div>
  );
}

// A long text shows its head; the whole is saved under the section's title.
function Section({ title, open, text }: { title: string; open: boolean; text: string }) {
  return (
    <details open={open} className="rounded border border-foreground/10">
      <summary className="cursor-pointer px-2 py-1 font-medium">{title}</summary>
      <PreviewedText text={text} fileName={`${title.toLowerCase().replace(/ /g, "-")}.txt`}>
        {(shown) => <pre className="max-h-48 overflow-auto whitespace-pre-wrap break-words px-2 py-1 font-mono text-[11px]">{shown}</pre>}
      </PreviewedText>
    </details>
  );
}

function TypeDetails({ node }: { node: OpsNode }) {
  const data = node.data;
  switch (node.type) {
    case "user_prompt":
      return (
        <>
          {data.hasImage && <p>Contains image attachment</p>}
          <Section title="Prompt Content" open text={data.content ?? ""} />
        </>
      );
    case "llm_call":
      return (
        <>
          <Row label="Provider">{data.provider}</Row>
          <Row label="Model">{data.model}</Row>
          <details open className="rounded border border-foreground/10 px-2 py-1">
            <summary className="cursor-pointer font-medium">Token Usage</summary>
            <Row label="Input">{data.inputTokens ?? "-"}</Row>
            <Row label="Output">{data.outputTokens ?? "-"}</Row>
            <Row label="Total">{data.totalTokens ?? "-"}</Row>
          </details>
        </>
      );
    case "tool_call":
      return (
        <>
          <Row label="Tool Name"><VisibleName name={data.toolName ?? ""} /></Row>
          {data.toolArgs && Object.keys(data.toolArgs).length > 0 && <Section title="Arguments" open text={json(data.toolArgs)} />}
        </>
      );
    case "tool_result":
      return (
        <>
          <Row label="Tool Name"><VisibleName name={data.toolName ?? ""} /></Row>
          <Row label="Result Size">{formatSize(data.resultSize ?? 0)}</Row>
          {data.error && <Row label="Error">{data.error}</Row>}
          <Section title="Result Data" open={data.status !== "error"} text={json(data.result)} />
        </>
      );
    case "widget_render":
      return (
        <>
          <Row label="Component">{data.componentName}</Row>
          <Section title="Widget URI" open text={data.widgetUri ?? ""} />
          <Row label="Data Size">{formatSize(data.dataSize ?? 0)}</Row>
        </>
      );
    case "llm_response":
      return (
        <>
          <Row label="Token Count">{data.tokenCount ?? 0}</Row>
          {data.hasToolCalls && <p>{countOf(data.toolCallCount ?? 0, "tool call")}</p>}
          <Section title="Response Content" open text={data.content ?? ""} />
        </>
      );
  }
}

export function OpsNodeDetails({ node, onClose }: { node: OpsNode; onClose: () => void }) {
  const { label, color } = NODE_TYPES[node.type];
  return (
    <aside aria-label="Node details" className="absolute right-2 top-12 z-10 flex w-72 flex-col gap-2 rounded-lg border border-foreground/10 bg-background p-3 text-xs shadow-lg">
      <header className="flex items-center justify-between">
        <span className="font-semibold" style={{ color }}>{label}</span>
        <span className="font-mono text-muted">{node.id.slice(0, 8)}</span>
        <IconButton icon={X} label="Close details" size="sm" onClick={onClose} />
      </header>
      <Row label="Time">{formatTime(node.timestamp)}</Row>
      <Row label="Duration">{formatDetailDuration(node.duration)}</Row>
      <Row label="Status">{node.data.status}</Row>
      <TypeDetails node={node} />
      <footer className="border-t border-foreground/10 pt-2 font-mono text-[10px] text-muted">
        <div>Node ID: {node.id}</div>
        <div>Turn ID: {node.turnId}</div>
      </footer>
    </aside>
  );
}
