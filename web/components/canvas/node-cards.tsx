import { Handle, Position, type Node, type NodeProps } from "@xyflow/react";
import Link from "next/link";
import { ClippedText, TitledName, visibleNameNodes } from "@/components/ui";
import { clippedHead } from "@/lib/text-preview";
import { visibleNameText } from "@/lib/visible-name";
import { NODE_COLOURS, type CanvasNode } from "./canvas-layout";

type CardProps = NodeProps<Node<CanvasNode["data"]>>;

type Item = Record<string, unknown>;
const nameOf = (item: Item) => String(item.name ?? "");

// The first three names and "+n" for the rest.
function NameList({ names }: { names: string[] }) {
  if (names.length === 0) return null;
  const shown = names.slice(0, 3);
  return (
    <div className="mt-1 flex gap-1 overflow-hidden text-[10px] text-zinc-500">
      {shown.map((n) => <span key={n} title={visibleNameText(n)} className="min-w-0 truncate whitespace-pre rounded bg-zinc-500/10 px-1">{visibleNameNodes(n)}</span>)}
      {names.length > 3 && <span className="shrink-0">+{names.length - 3}</span>}
    </div>
  );
}

// Server texts are cut to their line (or two) with an ellipsis; the whole text shows on hover.
function OneLine({ text, className }: { text: string; className: string }) {
  return <ClippedText as="p" text={text} className={`text-zinc-500 ${className}`} />;
}

// Far more than the card's two lines hold, and its tooltip whole up to there: a long description
// is never laid out whole on a card.
const CARD_DESCRIPTION_CHARACTERS = 2000;

function Description({ text }: { text: string }) {
  const shown = clippedHead(text, CARD_DESCRIPTION_CHARACTERS);
  return <p title={shown} className="line-clamp-2 break-words text-xs text-zinc-500" data-testid="card-description">{shown}</p>;
}

// A card's heading: its fixed text, or the item's title with its name beside it.
type Heading = string | { title: unknown; name: string };

function Card({ kind, colour, title, children }: { kind: string; colour: string; title: Heading; children?: React.ReactNode }) {
  return (
    <div className="w-[200px] rounded-lg border bg-white p-2 text-left shadow-sm dark:bg-zinc-900" style={{ borderColor: colour }} data-testid="canvas-node">
      <Handle type="target" position={Position.Top} className="opacity-0" />
      <div className="text-[10px] font-semibold uppercase" style={{ color: colour }}>{kind}</div>
      {typeof title === "string" ? <ClippedText text={title} className="text-sm font-medium" />
        : <TitledName title={title.title} name={title.name} className="text-sm font-medium" />}
      {children}
      <Handle type="source" position={Position.Bottom} className="opacity-0" />
    </div>
  );
}

export function AgentCard({ data }: CardProps) {
  return <Card kind="AGENT" colour="#71717a" title={data.label ?? ""} />;
}

export function ToolCard({ data }: CardProps) {
  const properties = Object.keys(((data.item.inputSchema as Item | undefined)?.properties as Item | undefined) ?? {});
  return (
    <Card kind={data.kind === "task" ? "Task" : "Tool"} colour={NODE_COLOURS[data.kind === "task" ? "task" : "tool"]} title={{ title: data.item.title, name: nameOf(data.item) }}>
      {typeof data.item.description === "string" && <Description text={data.item.description} />}
      <NameList names={properties} />
    </Card>
  );
}

export function ResourceCard({ data }: CardProps) {
  return (
    <Card kind="Resource" colour={NODE_COLOURS.resource} title={{ title: data.item.title, name: nameOf(data.item) }}>
      <OneLine className="text-xs" text={String(data.item.uri ?? "")} />
      <OneLine className="text-[10px]" text={String(data.item.mimeType ?? "text/plain")} />
    </Card>
  );
}

export function PromptCard({ data }: CardProps) {
  const args = Array.isArray(data.item.arguments) ? data.item.arguments.map((a) => String((a as Item).name)) : [];
  return (
    <Card kind="Prompt" colour={NODE_COLOURS.prompt} title={{ title: data.item.title, name: nameOf(data.item) }}>
      {typeof data.item.description === "string" && <Description text={data.item.description} />}
      <NameList names={args} />
    </Card>
  );
}

const GROUP_PAGES = {
  resource: { kind: "Resources", many: "resources", page: "Resources", path: "/resources" },
  prompt: { kind: "Prompts", many: "prompts", page: "Prompts", path: "/prompts" },
} as const;

// The items of a long group that the canvas does not draw: their number and their page.
export function MoreCard({ data }: CardProps) {
  const group = GROUP_PAGES[data.group ?? "resource"];
  return (
    <Card kind={group.kind} colour={NODE_COLOURS[data.group ?? "resource"]} title={`+${(data.hidden ?? 0).toLocaleString("en-US")} more ${group.many}`}>
      <Link href={group.path} className="nodrag text-xs underline">Open the {group.page} page</Link>
    </Card>
  );
}

export const NODE_CARDS = { agent: AgentCard, tool: ToolCard, task: ToolCard, resource: ResourceCard, prompt: PromptCard, more: MoreCard };
