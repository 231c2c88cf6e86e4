import type { ProjectTagged } from "../shared/project-item";
import { jsonText } from "@/lib/text-preview";

export interface ResourceItem extends ProjectTagged {
  uri: string;
  name?: string;
  description?: string;
  mimeType?: string;
  widgetsPort?: number | null;
}

export interface WidgetExample {
  name: string;
  data: unknown;
}

export interface WidgetEntry extends ProjectTagged {
  name: string;
  uri: string;
  description?: string;
  examples?: WidgetExample[];
  widgetsPort?: number | null;
}

export const WIDGET_MIME_TYPE = "application/zandor-widget";

// The resources in the server's order, then every widget example not already listed as a resource.
export function listItems(resources: ResourceItem[], widgets: WidgetEntry[]): ResourceItem[] {
  const listed = new Set(resources.map((r) => r.uri));
  const extra = widgets
    .filter((w) => !listed.has(w.uri))
    .map((w) => ({
      name: w.name, uri: w.uri, description: w.description, mimeType: WIDGET_MIME_TYPE,
      projectId: w.projectId, projectName: w.projectName, widgetsPort: w.widgetsPort,
    }));
  return [...resources, ...extra];
}

// What the search looks in: the name and the URI.
export const resourceSearchTexts = (item: ResourceItem) => [item.name, item.uri];

const NAME_BADGES: Array<[string[], string]> = [
  [[".json"], "JSON"],
  [[".csv"], "CSV"],
  [[".yaml", ".yml"], "YAML"],
  [[".md"], "MD"],
];

export function typeBadge(item: Pick<ResourceItem, "name" | "uri" | "mimeType">): string {
  const mime = item.mimeType ?? "";
  if (mime === "application/json") return "JSON";
  if (mime === "text/csv") return "CSV";
  if (mime === "text/yaml" || mime === "application/x-yaml") return "YAML";
  const name = item.name || item.uri;
  const byName = NAME_BADGES.find(([endings]) => endings.some((ending) => name.endsWith(ending)));
  if (byName) return byName[1];
  const slash = mime.indexOf("/");
  if (slash >= 0) {
    const subtype = mime.slice(slash + 1).split("+")[0].toUpperCase();
    if (subtype) return subtype;
  }
  return "FILE";
}

const PLACEHOLDER = /\{([^}]*)\}/g;

// The names between braces in a URI, in order of appearance.
export const templateArguments = (uri: string): string[] => [...uri.matchAll(PLACEHOLDER)].map((m) => m[1]);

// The URI with the first placeholder of each argument replaced by its value, in one pass, so
// that a value holding braces is never read as a placeholder.
export function fillTemplate(uri: string, values: Record<string, string>): string {
  const filled = new Set<string>();
  return uri.replace(PLACEHOLDER, (whole, name: string) => {
    if (filled.has(name) || !Object.hasOwn(values, name)) return whole;
    filled.add(name);
    return values[name];
  });
}

export const NO_CONTENT = "No text or blob content provided by server";
export const INVALID_CONTENT = "Server returned empty or invalid content structure";

// The text shown for a `resources/read` reply.
export function contentText(reply: unknown): string {
  const contents = (reply as { contents?: unknown } | null | undefined)?.contents;
  if (!Array.isArray(contents) || contents.length === 0) return INVALID_CONTENT;
  const first = (contents[0] ?? {}) as { text?: unknown; blob?: unknown };
  if (first.text !== undefined && first.text !== null) return typeof first.text === "string" ? first.text : jsonText(first.text);
  if (first.blob) return `[Binary Data (Base64)]\n\n${String(first.blob)}`;
  return NO_CONTENT;
}

export type ContentLanguage = "json" | "yaml" | "text";

// Markdown is prose: its lines are wrapped where the view ends.
export function isMarkdown(item: Pick<ResourceItem, "name" | "uri" | "mimeType">): boolean {
  if (item.mimeType?.includes("markdown")) return true;
  const name = (item.name || item.uri).toLowerCase();
  return name.endsWith(".md") || name.endsWith(".markdown");
}

export function contentLanguage(mimeType: string | undefined): ContentLanguage {
  if (mimeType?.includes("json")) return "json";
  if (mimeType?.includes("yaml")) return "yaml";
  return "text";
}
