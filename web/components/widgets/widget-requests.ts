import { api } from "@/lib/api";
import { errorText } from "@/lib/bridge";
import { requestExternalOpen } from "./external-open";
import { firstContentText } from "@/lib/gateway";
import { parseToolText } from "@/lib/widgets/tool-output";
import { widgetCallCredentials } from "@/lib/widgets/tool-credentials";
import { WIDGET_EVENTS, type WidgetToolCallDetail } from "@/lib/widgets/widget-protocol";

// The host's answers to a widget's requests.

export interface WidgetRequest {
  method: unknown;
  args: unknown;
  id: unknown;
}

export interface WidgetHostContext {
  uri: string;
  data: unknown;
  projectPath?: string | null;
  // The host that answers, which asks the user before an address opens.
  hostId: string;
}

type Item = Record<string, unknown>;

const raise = (name: string, detail: unknown) => window.dispatchEvent(new CustomEvent(name, { detail }));

const argument = (args: unknown, index: number) => (Array.isArray(args) ? args[index] : undefined);
const asRecord = (value: unknown): Item => (value && typeof value === "object" && !Array.isArray(value) ? (value as Item) : {});

// The text and structured form of a reply, as a widget receives them.
export function widgetToolResult(reply: unknown): { result: string; structuredContent: unknown } {
  const text = firstContentText(reply);
  if (text !== undefined) return { result: text, structuredContent: parseToolText(text, "content") };
  return { result: JSON.stringify(reply) ?? String(reply), structuredContent: reply };
}

async function callToolForWidget(args: unknown, context: WidgetHostContext) {
  const toolName = String(argument(args, 0) ?? "");
  const toolArgs = asRecord(argument(args, 1));
  const { projectPath } = context;
  try {
    const { token, apiKey } = widgetCallCredentials(projectPath);
    const reply = projectPath
      ? await api.callToolOnProject(projectPath, toolName, toolArgs, token, apiKey)
      : await api.callTool(toolName, toolArgs, token, apiKey);
    const { result, structuredContent } = widgetToolResult(reply);
    raise(WIDGET_EVENTS.toolCallComplete, { toolName, toolArgs, result: structuredContent } satisfies WidgetToolCallDetail);
    // A tool that reports a failure is a failure to the widget too.
    return { result, structuredContent, isError: asRecord(reply).isError === true };
  } catch (error) {
    const message = errorText(error);
    console.error("[WidgetRenderer] callTool error:", message);
    raise(WIDGET_EVENTS.toolCallComplete, { toolName, toolArgs, result: null, error: message } satisfies WidgetToolCallDetail);
    return { result: message, isError: true };
  }
}

// The result to answer a request with; undefined for a method that gets no answer.
export async function answerWidgetRequest(request: WidgetRequest, context: WidgetHostContext): Promise<{ result: unknown } | undefined> {
  switch (request.method) {
    case "setWidgetState":
      return { result: null };
    case "callTool":
      return { result: await callToolForWidget(request.args, context) };
    case "openExternal": {
      // Only web and mail addresses, through the system browser once the user agrees; null either way.
      const href = asRecord(argument(request.args, 0)).href;
      if (typeof href === "string") requestExternalOpen(href, context.hostId);
      return { result: null };
    }
    case "requestDisplayMode": {
      const mode = asRecord(argument(request.args, 0)).mode;
      if (mode === "fullscreen") raise(WIDGET_EVENTS.fullscreenRequest, { uri: context.uri, data: context.data });
      return { result: { mode } };
    }
    case "requestClose":
      raise(WIDGET_EVENTS.closeRequest, { uri: context.uri });
      return { result: null };
    default:
      return undefined;
  }
}
