import { parseToolText } from "@/lib/widgets";

// What the widget preview shows: an example before any call, else the call's result as data.

type Item = Record<string, unknown>;
const isObject = (value: unknown): value is Item => Boolean(value) && typeof value === "object" && !Array.isArray(value);

function exampleResponse(examples: unknown): unknown {
  const example = Array.isArray(examples) ? examples[0] : examples;
  return isObject(example) ? example.response : undefined;
}

function previewText(content: unknown): string | undefined {
  if (!Array.isArray(content) || content.length === 0) return undefined;
  const textItem = content.find((c) => isObject(c) && c.type === "text" && typeof c.text === "string" && c.text !== "");
  const chosen = (textItem ?? content[0]) as Item;
  return isObject(chosen) && typeof chosen.text === "string" ? chosen.text : undefined;
}

export function previewData(tool: Item, result: unknown): unknown {
  if (result === undefined || result === null) {
    return exampleResponse(tool.examples) ?? exampleResponse(isObject(tool._meta) ? tool._meta["tool/examples"] : undefined);
  }
  if (isObject(result) && result.structuredContent !== undefined) return result.structuredContent;
  const text = isObject(result) ? previewText(result.content) : undefined;
  return text !== undefined ? parseToolText(text, "message") : result;
}

// The preview frame's width for a device; undefined is the full pane.
export type PreviewDevice = "mobile" | "tablet" | "desktop" | "custom";
export const DEVICE_WIDTHS: Record<Exclude<PreviewDevice, "desktop" | "custom">, number> = { mobile: 320, tablet: 768 };
export const CUSTOM_WIDTH_RANGE = { min: 100, max: 4096 } as const;

export function customWidth(input: string): number {
  const parsed = Number.parseInt(input, 10);
  const value = Number.isNaN(parsed) ? 0 : parsed;
  return Math.min(CUSTOM_WIDTH_RANGE.max, Math.max(CUSTOM_WIDTH_RANGE.min, value));
}

export function previewWidth(device: PreviewDevice, custom: number): number | undefined {
  if (device === "custom") return custom;
  if (device === "desktop") return undefined;
  return DEVICE_WIDTHS[device];
}
