import { parseToolText } from "@/lib/widgets";
import { firstContentText } from "@/lib/gateway";

// The widget's data of a reply: its first text as JSON (a {success, data} envelope unwrapped),
// a text that is not JSON as { message }, else the reply itself.
export function executorWidgetData(result: unknown): unknown {
  const text = firstContentText(result);
  return text === undefined ? result : parseToolText(text, "message");
}
