import { opsTracker } from "@/lib/ops-flow";
import { widgetOf, type ChatDependencies } from "./chat-context";
import type { Exchange } from "./exchange";
import { hasErrorField, processToolContent } from "./tool-results";

export const RESULT_ERROR_TEXT = "Error processing result";

export interface TracedWidget {
  uri: string;
  toolName: string;
}

// Records each call of a reply and its result in the trace and gives each call its processed
// result. A user turn marks results with an `error` field as failed; continuations do not.
export function traceToolCalls(deps: ChatDependencies, ex: Exchange, markErrors: boolean): TracedWidget[] {
  const widgets: TracedWidget[] = [];
  ex.calls.forEach((call, index) => {
    opsTracker.startToolCall(call.id, call.name, call.arguments);
    const message = ex.toolMessages.find((m) => m.toolCallId === call.id) ?? ex.toolMessages[index];
    const { value, isError } = processToolContent(message?.content ?? "");
    opsTracker.completeToolCall(call.id, call.name, value, markErrors && isError ? RESULT_ERROR_TEXT : undefined);
    const uri = widgetOf(deps, call.name);
    if (uri && value !== undefined && value !== null && !hasErrorField(value)) {
      opsTracker.trackWidget(uri, call.name, value);
      widgets.push({ uri, toolName: call.name });
    }
    call.result = value;
  });
  return widgets;
}
