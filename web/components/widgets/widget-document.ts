import type { Theme } from "@/components/theme";
import { bridgeScript, fragmentScript } from "./widget-scripts";

// The document a host builds around a widget's HTML from the MCP server.

export const WIDGET_DOCUMENT_POLICY =
  "default-src 'self' blob: data: http: https:; " +
  "script-src 'self' blob: data: http: https: 'unsafe-inline' 'unsafe-eval'; " +
  "style-src 'self' blob: data: http: https: 'unsafe-inline'; " +
  "img-src 'self' blob: data: http: https:; " +
  "connect-src 'self' blob: http: https:; " +
  "font-src 'self' blob: data: http: https:";

const POLICY_ELEMENT = `<meta http-equiv="Content-Security-Policy" content="${WIDGET_DOCUMENT_POLICY}">`;

type Item = Record<string, unknown>;
const isObject = (value: unknown): value is Item => Boolean(value) && typeof value === "object" && !Array.isArray(value);

// What the widget sees as its tool output: the `data` or `structuredContent` of the output, else
// the output itself.
export function unwrapWidgetOutput(data: unknown): unknown {
  if (isObject(data) && "data" in data) return data.data;
  if (isObject(data) && "structuredContent" in data) return data.structuredContent;
  return data;
}

export const widgetMetadata = (data: unknown) => (isObject(data) && "_meta" in data ? data._meta : {});

const isFullDocument = (html: string) => /<!DOCTYPE|<html/i.test(html);

// Inserts each text at its index of the original HTML.
function insertAll(html: string, insertions: Array<[number, string]>): string {
  let result = html;
  for (const [index, text] of [...insertions].sort((a, b) => b[0] - a[0])) result = result.slice(0, index) + text + result.slice(index);
  return result;
}

function placeInDocument(html: string, script: string): string {
  const head = html.indexOf("<head>");
  const headEnd = html.indexOf("</head>");
  if (head >= 0 && headEnd >= 0) return insertAll(html, [[head + "<head>".length, POLICY_ELEMENT], [headEnd, script]]);
  if (headEnd >= 0) return insertAll(html, [[headEnd, script]]);
  const bodyEnd = html.indexOf("</body>");
  if (bodyEnd >= 0) return insertAll(html, [[bodyEnd, script]]);
  return script + html;
}

function wrapFragment(html: string, data: unknown): string {
  return [
    "<!DOCTYPE html>",
    "<html>",
    "<head>",
    POLICY_ELEMENT,
    '<meta charset="UTF-8">',
    '<meta name="viewport" content="width=device-width, initial-scale=1.0">',
    "<style>",
    "html, body { margin: 0; padding: 0; background: transparent; }",
    'body { font-family: -apple-system, BlinkMacSystemFont, "Segoe UI", Roboto, Helvetica, Arial, sans-serif; }',
    "</style>",
    "</head>",
    "<body>",
    "<script>",
    fragmentScript(data),
    "</script>",
    html,
    "</body>",
    "</html>",
  ].join("\n");
}

export function composeWidgetDocument(html: string, data: unknown, theme: Theme = "dark"): string {
  if (!isFullDocument(html)) return wrapFragment(html, data);
  const script = `<script>${bridgeScript(unwrapWidgetOutput(data), widgetMetadata(data), theme)}</script>`;
  return placeInDocument(html, script);
}
