// Postman collections (format 2.0 and 2.1) into the generation model: one collection per folder.
import type { IdSource } from "./ids";
import {
  PLACEHOLDER_BASE_URL, type ApiParameter, type AuthConfig, type AuthType, type ParsedApi, type ParsedSpec,
  type RequestBody, type SecurityScheme,
} from "./model";
import { DEFAULT_GROUP, groupOperations } from "./grouping";
import { originOf } from "./openapi3";
import { asBoolean, asList, asObject, asText, isObject, type JsonObject } from "./values";

const BASE_URL_KEYS = new Set(["baseUrl", "base_url", "host"]);
// Credentials travel as the operation's authentication, never as parameters.
const CREDENTIAL_HEADERS = new Set(["authorization", "api-key", "apikey", "x-api-key", "bearer"]);

const AUTH_TYPES: Record<string, AuthType> = {
  apikey: "api-key", "api-key": "api-key", api_key: "api-key",
  bearer: "bearer", bearerauth: "bearer",
  oauth2: "oauth2", oauth: "oauth2",
  basic: "basic", basicauth: "basic",
};

export function readPostman(document: JsonObject, newId: IdSource): ParsedSpec {
  const specId = newId();
  const info = asObject(document.info);
  const version = isObject(info.version) ? asText(info.version.string) : asText(info.version);
  const baseUrl = collectionBaseUrl(document.variable);
  const variables = collectionVariables(document.variable);
  const collectionAuth = isObject(document.auth) ? readAuth(document.auth) : undefined;
  const securitySchemes: Record<string, SecurityScheme> = {};
  if (collectionAuth) {
    securitySchemes.default = { ...collectionAuth, description: "Collection-level authentication" };
  }

  const operations: Array<{ api: ParsedApi; groups: string[] }> = [];
  const walk = (items: unknown, folder: string) => {
    for (const element of asList(items)) {
      if (!isObject(element)) continue;
      const children = Array.isArray(element.item) ? element.item : Array.isArray(element.items) ? element.items : undefined;
      if (children) {
        walk(children, asText(element.name) || folder);
      } else if ("request" in element && element.request !== undefined && element.request !== null) {
        const api = readRequest(element, folder, { baseUrl, variables, auth: collectionAuth }, newId);
        operations.push({ api, groups: [folder] });
      }
    }
  };
  walk(Array.isArray(document.item) ? document.item : document.items, DEFAULT_GROUP);

  return {
    id: specId,
    title: asText(info.name) || "Postman Collection",
    version: version ?? asText(info.schema),
    collections: groupOperations(operations, newId),
    baseUrl,
    globalAuth: collectionAuth ? { type: collectionAuth.type } : undefined,
    securitySchemes,
    source: "postman",
  };
}

function collectionBaseUrl(variables: unknown): string {
  const variable = asList(variables).find((v) => BASE_URL_KEYS.has(asText(asObject(v).key) ?? ""));
  return asText(asObject(variable).value) ?? PLACEHOLDER_BASE_URL;
}

// The values of the collection's variables by key (the first of each key).
function collectionVariables(variables: unknown): Map<string, string> {
  const out = new Map<string, string>();
  for (const variable of asList(variables).map(asObject)) {
    const key = asText(variable.key);
    const value = asText(variable.value);
    if (key !== undefined && value !== undefined && !out.has(key)) out.set(key, value);
  }
  return out;
}

function normaliseAuthType(type: unknown): AuthType {
  return AUTH_TYPES[(asText(type) ?? "").toLowerCase()] ?? "none";
}

function readAuth(auth: JsonObject): AuthConfig & { name?: string; in: string } {
  const apiKey = apiKeyPlace(asList(auth.apikey));
  const bearer = asObject(asList(auth.bearer)[0]);
  return {
    type: normaliseAuthType(auth.type),
    name: apiKey.name ?? asText(bearer.key),
    in: apiKey.in === "header" || apiKey.in === "query" ? apiKey.in : "header",
  };
}

// The key's name and place. Format 2.1 lists them as entries {key: "key", value} and {key: "in",
// value}; otherwise they are the first entry's own `key` and `in`.
function apiKeyPlace(list: unknown[]): { name?: string; in?: string } {
  const entries = list.filter(isObject);
  const valueOf = (key: string) => asText(entries.find((entry) => entry.key === key && "value" in entry)?.value);
  const name = valueOf("key");
  if (name !== undefined) return { name, in: valueOf("in") };
  const first = asObject(entries[0]);
  return { name: asText(first.key), in: asText(first.in) };
}

interface Collection {
  baseUrl: string;
  variables: Map<string, string>;
  auth: AuthConfig | undefined;
}

function readRequest(element: JsonObject, folder: string, collection: Collection, newId: IdSource): ParsedApi {
  // Format 2.0 allows a request given as its URL alone.
  const request = typeof element.request === "string" ? { url: element.request } : asObject(element.request);
  const method = (asText(request.method) ?? "GET").toUpperCase();
  const url = readUrl(request.url, collection.baseUrl);
  const urlObject = isObject(request.url) ? request.url : {};
  const variables = entries(urlObject.variable, "path", () => true);
  const path = withPathVariables(url.path);
  const parameters: ApiParameter[] = [
    ...entries(urlObject.query, "query", (entry) => !asBoolean(entry.disabled)),
    ...variables,
    ...path.names.filter((name) => !variables.some((variable) => variable.name === name))
      .map((name): ApiParameter => ({ name, in: "path", required: true, type: "string" })),
    ...path.references
      .filter((name) => !path.names.includes(name) && !variables.some((variable) => variable.name === name))
      .map((name): ApiParameter => ({
        name, in: "path", required: true, type: "string", default: collection.variables.get(name),
      })),
    ...entries(request.header, "header", (entry) => !asBoolean(entry.disabled))
      .filter((header) => !CREDENTIAL_HEADERS.has(header.name.toLowerCase())),
  ];
  return {
    id: newId(),
    name: asText(element.name) || `${method} ${path.path}`,
    method,
    path: path.path,
    baseUrl: url.baseUrl,
    fullUrl: url.fullUrl,
    parameters,
    requestBody: isObject(request.body) ? readBody(request.body) : undefined,
    auth: isObject(request.auth) ? readAuth(request.auth) : collection.auth,
    description: asText(request.description) ?? "",
    tags: [folder],
  };
}

function readUrl(url: unknown, collectionBase: string): { path: string; baseUrl: string; fullUrl: string } {
  const raw = isObject(url) ? asText(url.raw) : asText(url);
  if (raw) {
    const origin = originOf(raw);
    return origin === undefined
      ? { path: raw, baseUrl: collectionBase, fullUrl: raw }
      : { path: new URL(raw).pathname, baseUrl: origin, fullUrl: raw };
  }
  if (isObject(url) && url.host !== undefined && url.path !== undefined) {
    const host = Array.isArray(url.host) ? url.host.map(asText).join(".") : asText(url.host) ?? "";
    const base = host.startsWith("http") ? host : `https://${host}`;
    const joined = Array.isArray(url.path) ? url.path.map(asText).join("/") : asText(url.path) ?? "";
    const path = joined.startsWith("/") ? joined : `/${joined}`;
    return { path, baseUrl: base, fullUrl: base + path };
  }
  return { path: "/", baseUrl: collectionBase, fullUrl: "" };
}

// A whole segment "{{name}}", also as a parsed URL writes it.
const VARIABLE_SEGMENT = /^(?:\{\{|%7B%7B)([^{}%/]+)(?:\}\}|%7D%7D)$/i;

// Path segments ":name" are path variables, and so are "{{name}}" segments after the first (a
// leading one stands for the base URL and stays): both written "{name}" as in the other
// documents, with their names in order.
function withPathVariables(path: string): { path: string; names: string[]; references: string[] } {
  const end = path.search(/[?#]/);
  const route = end < 0 ? path : path.slice(0, end);
  const names: string[] = [];
  const references: string[] = [];
  const segments = route.split("/").map((segment, index) => {
    const reference = index > 0 ? VARIABLE_SEGMENT.exec(segment)?.[1] : undefined;
    if (reference !== undefined) {
      if (!references.includes(reference)) references.push(reference);
      return `{${reference}}`;
    }
    if (segment.length < 2 || !segment.startsWith(":")) return segment;
    names.push(segment.slice(1));
    return `{${segment.slice(1)}}`;
  });
  return { path: segments.join("/") + (end < 0 ? "" : path.slice(end)), names, references };
}

// Key-value entries ({key, value, description, disabled}) with a key, as string parameters.
function entries(list: unknown, location: string, required: (entry: JsonObject) => boolean): ApiParameter[] {
  return asList(list).filter(isObject).flatMap((entry) => {
    const name = asText(entry.key);
    if (!name) return [];
    return [{
      name, in: location, required: location === "path" || required(entry), type: "string",
      description: asText(entry.description), default: asText(entry.value),
    }];
  });
}

function readBody(body: JsonObject): RequestBody {
  const mode = asText(body.mode);
  let contentType = "application/json";
  let schema: unknown;
  if (mode === "raw") {
    const language = asText(asObject(asObject(body.options).raw).language);
    if (language === "xml") contentType = "application/xml";
    else if (language === "text") contentType = "text/plain";
    try {
      schema = JSON.parse(asText(body.raw) ?? "");
    } catch {
      schema = undefined;
    }
  } else if (mode === "formdata") {
    contentType = "multipart/form-data";
  } else if (mode === "urlencoded") {
    contentType = "application/x-www-form-urlencoded";
  }
  return { contentType, schema, required: true };
}
