// The HTML of a widget from the reply of a resource read.

type Item = Record<string, unknown>;

function decodeBase64Utf8(blob: string): string {
  const bytes = Uint8Array.from(atob(blob), (c) => c.charCodeAt(0));
  return new TextDecoder().decode(bytes);
}

function contentHtml(content: unknown): string {
  const item = (content ?? {}) as Item;
  if (typeof item.text === "string" && item.text !== "") return item.text;
  if (typeof item.blob === "string" && item.blob !== "") return decodeBase64Utf8(item.blob);
  return "";
}

// The first content's text or decoded blob; a reply that is itself a list is read the same way;
// else the reply's own text. Empty when there is none.
export function widgetHtmlFromResource(reply: unknown): string {
  if (Array.isArray(reply)) return reply.length > 0 ? contentHtml(reply[0]) : "";
  const record = (reply ?? {}) as Item;
  if (Array.isArray(record.contents) && record.contents.length > 0) return contentHtml(record.contents[0]);
  return typeof record.text === "string" ? record.text : "";
}
