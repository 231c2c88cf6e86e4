import { getToolOutputTemplate, getToolTaskSupport, type ToolTaskSupport } from "@/lib/widgets";
import type { ChatMessage, ChatTool, ToolCallRecord } from "@/lib/gateway";
import { isRecord } from "@/lib/is-record";

// What a tool call of the chat shows: its widget's data, and which calls and messages show at all.

// The call's result, else its arguments; JSON text parsed; `structuredContent`, or the `data` of a
// {success, data} envelope, taken out.
export function widgetData(call: ToolCallRecord): unknown {
  let data: unknown = call.result ?? call.arguments;
  if (typeof data === "string") {
    try {
      data = JSON.parse(data);
    } catch {
      // plain text stays as it is
    }
  }
  if (isRecord(data) && "structuredContent" in data) return data.structuredContent;
  if (isRecord(data) && "success" in data && "data" in data) return data.data;
  return data;
}

export interface RenderFlags {
  widgets: boolean;
  text: boolean;
}

export interface CallView {
  call: ToolCallRecord;
  tool: ChatTool | undefined;
  widgetUri: string | null;
  data: unknown;
  taskSupport: ToolTaskSupport;
}

export function callView(call: ToolCallRecord, tools: ChatTool[], flags: RenderFlags): CallView {
  const tool = tools.find((t) => t.name === call.name);
  const data = widgetData(call);
  const uri = tool ? getToolOutputTemplate(tool) : null;
  const hasData = data !== undefined && data !== null;
  return {
    call, tool, data,
    widgetUri: flags.widgets && uri && hasData ? uri : null,
    taskSupport: tool ? getToolTaskSupport(tool) : "forbidden",
  };
}

// Tool messages never show; a message with nothing to show is left out.
export function isShown(message: ChatMessage, tools: ChatTool[], flags: RenderFlags): boolean {
  if (message.role === "tool" || message.role === "system") return false;
  if (message.role === "user") return Boolean(message.content || message.file || message.toolCalls?.length);
  const text = flags.text && Boolean(message.content?.trim());
  const widget = (message.toolCalls ?? []).some((call) => callView(call, tools, flags).widgetUri);
  return text || widget || Boolean(message.file);
}
