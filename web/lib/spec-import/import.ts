// The two ways in: a URL fetched by the page itself (through the backend's proxy when the page may
// not read it), and a chosen file's text.
import { errorText, httpProxy, isDesktopShell } from "@/lib/bridge";
import type { ParsedSpec } from "./model";
import { parseJson, parseYaml } from "./parse-text";
import { recognizeSpec } from "./recognize";

export const INVALID_JSON_FILE = "Invalid JSON file. Please upload a valid Postman Collection v2.1 JSON.";

export const FETCH_FAILED = "Failed to fetch OpenAPI spec: ";

interface FetchedDocument {
  text: string;
  // The reply's content type, when known.
  contentType: string | null;
}

const isSuccess = (status: number) => status >= 200 && status < 300;

// The page's own request, then, where the web view refused it (no CORS header, or no answer at
// all), the backend's proxy, which tells a server's status from an address it could not reach.
async function fetchDocument(url: string, fetchImpl: typeof fetch): Promise<FetchedDocument> {
  let response: Response;
  try {
    response = await fetchImpl(url);
  } catch (direct) {
    if (!isDesktopShell()) {
      throw new Error(`${FETCH_FAILED}${url} could not be reached, or its server does not let this page read it (${errorText(direct)})`);
    }
    console.log("[Spec Import] The page may not read the address, reading it through the backend");
    let reply;
    try {
      reply = await httpProxy(url, "GET", {}, null);
    } catch (proxied) {
      throw new Error(`${FETCH_FAILED}${url} could not be reached (${errorText(proxied)})`);
    }
    if (!isSuccess(reply.status)) throw new Error(`${FETCH_FAILED}${reply.status}`);
    return { text: reply.body, contentType: null };
  }
  if (!response.ok) throw new Error(`${FETCH_FAILED}${response.status} ${response.statusText}`);
  return { text: await response.text(), contentType: response.headers.get("content-type") ?? "" };
}

// Fetches and reads an OpenAPI or Swagger definition: YAML by content type or name (or, with no
// content type, by a text that does not open as JSON does), else JSON.
export async function importSpecFromUrl(url: string, fetchImpl: typeof fetch = fetch): Promise<ParsedSpec> {
  const { text, contentType } = await fetchDocument(url, fetchImpl);
  const isYaml = /yaml|yml/.test(contentType ?? "") || /\.ya?ml$/.test(url) || (contentType === null && !/^\s*[[{]/.test(text));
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

