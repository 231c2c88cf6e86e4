// The two ways in: a URL fetched by the page itself, and a chosen file's text.
import type { ParsedSpec } from "./model";
import { parseJson, parseYaml } from "./parse-text";
import { recognizeSpec } from "./recognize";

export const INVALID_JSON_FILE = "Invalid JSON file. Please upload a valid Postman Collection v2.1 JSON.";

// Fetches and reads an OpenAPI or Swagger definition (JSON, or YAML by content type or name).
export async function importSpecFromUrl(url: string, fetchImpl: typeof fetch = fetch): Promise<ParsedSpec> {
  const response = await fetchImpl(url);
  if (!response.ok) throw new Error(`Failed to fetch OpenAPI spec: ${response.status} ${response.statusText}`);
  const contentType = response.headers.get("content-type") ?? "";
  const isYaml = /yaml|yml/.test(contentType) || /\.ya?ml$/.test(url);
  const text = await response.text();
  return recognizeSpec(isYaml ? parseYaml(text) : parseJson(text), url);
}

// Reads a chosen file's text, always as JSON, whatever kind of document it holds.
export function importSpecFromFile(text: string, fileName: string): ParsedSpec {
  let document: unknown;
  try {
    document = parseJson(text);
  } catch {
    throw new Error(INVALID_JSON_FILE);
  }
  return recognizeSpec(document, fileName);
}

// The drop zone takes only ".json" files.
export function acceptsDroppedFile(fileName: string): boolean {
  return fileName.endsWith(".json");
}

