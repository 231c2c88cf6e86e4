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
// Credentials travel as the operation's authentication, never as parameters; the content type is
// the body's own, and the reply's type is no input, as in the other documents.
const LEFT_OUT_HEADERS = new Set(["authorization", "api-key", "apikey", "x-api-key", "bearer", "content-type", "accept"]);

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
  const url = readUrl(request.url, collection);
  const urlObject = isObject(request.url) ? request.url : {};
  const variables = entries(urlObject.variable, "path", () => true);
  const path = withPathVariables(url.path);
  const enabled = (entry: JsonObject) => !asBoolean(entry.disabled);
  const headers = entries(request.header, "header", enabled);
  const body = isObject(request.body) ? readBody(request.body, headers) : undefined;
  const parameters: ApiParameter[] = [
    // A raw URL's own query stands for the query list when the request has none.
    ...(Array.isArray(urlObject.query) ? entries(urlObject.query, "query", enabled) : url.query),
    ...variables,
    ...path.names.filter((name) => !variables.some((variable) => variable.name === name))
      .map((name): ApiParameter => ({ name, in: "path", required: true, type: "string" })),
    ...path.references
      .filter((name) => !path.names.includes(name) && !variables.some((variable) => variable.name === name))
      .map((name): ApiParameter => ({
        name, in: "path", required: true, type: "string", default: collection.variables.get(name),
      })),
    ...headers.filter((header) => !LEFT_OUT_HEADERS.has(header.name.toLowerCase())),
    ...(body?.fields ?? []),
  ];
  return {
    id: newId(),
    name: asText(element.name) || `${method} ${path.path}`,
    method,
    path: path.path,
    baseUrl: url.baseUrl,
    fullUrl: url.fullUrl,
    parameters,
    requestBody: body?.requestBody,
    auth: isObject(request.auth) ? readAuth(request.auth) : collection.auth,
    description: asText(request.description) ?? "",
    tags: [folder],
  };
}

interface RequestUrl {
  path: string;
  baseUrl: string;
  fullUrl: string;
  // The entries of a raw URL's query, as query parameters.
  query: ApiParameter[];
}

// A whole "{{name}}" at the start of a URL stands for a base URL.
const LEADING_VARIABLE = /^\{\{([^{}]+)\}\}/;

function readUrl(url: unknown, collection: Collection): RequestUrl {
  const raw = isObject(url) ? asText(url.raw) : asText(url);
  if (raw) {
    const origin = originOf(raw);
    if (origin !== undefined) {
      const parsed = new URL(raw);
      return { path: parsed.pathname, baseUrl: origin, fullUrl: raw, query: rawQuery(parsed.search) };
    }
    const leading = LEADING_VARIABLE.exec(raw);
    const rest = leading ? raw.slice(leading[0].length) : raw;
    const end = rest.search(/[?#]/);
    const route = end < 0 ? rest : rest.slice(0, end);
    const query = end >= 0 && rest[end] === "?" ? rest.slice(end).replace(/#.*$/, "") : "";
    return {
      path: leading && !route.startsWith("/") ? `/${route}` : route,
      baseUrl: leading ? variableBase(leading[1], collection) : collection.baseUrl,
      fullUrl: raw,
      query: rawQuery(query),
    };
  }
  if (isObject(url) && url.host !== undefined && url.path !== undefined) {
    const host = Array.isArray(url.host) ? url.host.map(asText).join(".") : asText(url.host) ?? "";
    const variable = LEADING_VARIABLE.exec(host);
    const whole = variable !== null && variable[0] === host;
    const base = whole ? host : host.startsWith("http") ? host : `https://${host}`;
    const joined = Array.isArray(url.path) ? url.path.map(asText).join("/") : asText(url.path) ?? "";
    const path = joined.startsWith("/") ? joined : `/${joined}`;
    return { path, baseUrl: whole ? variableBase(variable[1], collection) : base, fullUrl: base + path, query: [] };
  }
  return { path: "/", baseUrl: collection.baseUrl, fullUrl: "", query: [] };
}

// The value of the collection's variable of that name when it is an absolute URL, else the
// collection's base URL.
function variableBase(name: string, collection: Collection): string {
  const value = collection.variables.get(name);
  return value !== undefined && originOf(value) !== undefined ? value : collection.baseUrl;
}

// "?a=1&b=2" as required query parameters with their example values, as a query list gives them.
function rawQuery(search: string): ApiParameter[] {
  const decode = (text: string) => {
    try {
      return decodeURIComponent(text.replace(/\+/g, " "));
    } catch {
      return text;
    }
  };
  return search.replace(/^\?/, "").split("&").flatMap((pair): ApiParameter[] => {
    const at = pair.indexOf("=");
    const name = decode(at < 0 ? pair : pair.slice(0, at));
    if (!name) return [];
    return [{ name, in: "query", required: true, type: "string", default: at < 0 ? undefined : decode(pair.slice(at + 1)) }];
  });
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

// The body and its form fields. A raw body goes in the type of the request's Content-Type entry
// when it names one; a form body's own type (with its boundary) is the one sent.
function readBody(body: JsonObject, headers: ApiParameter[]): { requestBody: RequestBody; fields: ApiParameter[] } {
  const mode = asText(body.mode);
  let contentType = "application/json";
  let schema: unknown;
  let fields: ApiParameter[] = [];
  if (mode === "raw") {
    const language = asText(asObject(asObject(body.options).raw).language);
    const declared = headers.find((header) => header.required && header.name.toLowerCase() === "content-type")?.default;
    if (declared !== undefined && /^[^\s{}/]+\/[^\s{}]+$/.test(declared.split(";")[0].trim())) contentType = declared;
    else if (language === "xml") contentType = "application/xml";
    else if (language === "text") contentType = "text/plain";
    try {
      schema = JSON.parse(asText(body.raw) ?? "");
    } catch {
      schema = undefined;
    }
  } else if (mode === "formdata") {
    contentType = "multipart/form-data";
    fields = formFields(body.formdata, true);
  } else if (mode === "urlencoded") {
    contentType = "application/x-www-form-urlencoded";
    fields = formFields(body.urlencoded, false);
  }
  return { requestBody: { contentType, schema, required: true }, fields };
}

// The enabled entries of a form body as form fields ("formData" parameters, as Swagger 2 has
// them); a file entry of a multipart body is a file part.
function formFields(list: unknown, multipart: boolean): ApiParameter[] {
  return asList(list).filter(isObject).flatMap((entry): ApiParameter[] => {
    const name = asText(entry.key);
    if (!name) return [];
    const file = multipart && asText(entry.type) === "file";
    return [{
      name, in: "formData", required: !asBoolean(entry.disabled), type: file ? "file" : "string",
      description: asText(entry.description), default: file ? undefined : asText(entry.value),
    }];
  });
}
