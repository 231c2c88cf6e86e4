// OpenAPI 3 documents (and documents with only `paths`) into the generation model.
import type { IdSource } from "./ids";
import { PLACEHOLDER_BASE_URL, type ApiParameter, type ParsedSpec, type ServerTemplate, type ServerVariable } from "./model";
import { RefResolver } from "./refs";
import { readDocument, type RequestBodyShape } from "./operations";
import { readSecuritySchemes } from "./security";
import { chooseMediaType, fitPatchType, mediaEssence } from "./media";
import { asBoolean, asList, asObject, asText, asTextList, isObject, setOwn, type JsonObject } from "./values";

export function readOpenApi3(document: JsonObject, sourceName: string, newId: IdSource): ParsedSpec {
  const refs = new RefResolver(document);
  const urls = serverUrls(document.servers);
  const first = firstServer(document.servers);
  const main = first && readServer(first, sourceName);
  const spec = readDocument(document, refs, newId, {
    baseUrl: main?.baseUrl ?? originOf(sourceName) ?? PLACEHOLDER_BASE_URL,
    servers: urls,
    securitySchemes: readSecuritySchemes(asObject(document.components).securitySchemes, (value) => refs.target(value), true),
    parameterType: (parameter) => schemaType(refs.target(parameter.schema)),
    serialisation,
    requestBody: ({ operation }) => readRequestBody(operation.requestBody, refs),
    operationServers: ({ operation, pathItem }) => {
      const servers = firstServer(operation.servers) ? operation.servers : pathItem.servers;
      const own = firstServer(servers);
      return own && { servers: serverUrls(servers), ...readServer(own, sourceName) };
    },
  });
  return main?.server ? { ...spec, server: main.server } : spec;
}

function serverUrls(servers: unknown): string[] {
  return asList(servers).map((server) => asText(asObject(server).url)).filter((url): url is string => url !== undefined);
}

function firstServer(servers: unknown): JsonObject | undefined {
  return asList(servers).map(asObject).find((server) => asText(server.url) !== undefined);
}

const VARIABLE = /\{([^{}]*)\}/g;

// The server's URL with each variable's default (its first enum value when it has none), resolved
// against the document's own address when it is relative; a protocol-relative one takes https.
// Where the URL holds variables, it is also given with them, resolved alike, and their values.
function readServer(server: JsonObject, sourceName: string): { baseUrl: string; server?: ServerTemplate } {
  const variables = asObject(server.variables);
  const written = asText(server.url) ?? "";
  const url = written.startsWith("//") ? `https:${written}` : written;
  const used: Record<string, ServerVariable> = {};
  const baseUrl = url.replace(VARIABLE, (placeholder, name: string) => {
    if (!Object.hasOwn(variables, name)) return placeholder;
    const variable = asObject(variables[name]);
    const choices = asTextList(variable.enum);
    setOwn(used, name, {
      default: asText(variable.default),
      enum: choices.length > 0 ? choices : undefined,
      description: asText(variable.description),
    } satisfies ServerVariable);
    return asText(variable.default) ?? choices[0] ?? placeholder;
  });
  const relative = !/^[a-z][a-z0-9+.-]*:/i.test(baseUrl) && !baseUrl.includes("{");
  const resolve = (text: string) => (relative && originOf(sourceName) !== undefined
    ? new URL(text, sourceName).href.replace(/\/+$/, "")
    : text);
  const template = Object.keys(used).length > 0 ? { url: withVariables(url, resolve), variables: used } : undefined;
  return { baseUrl: resolve(baseUrl), server: template };
}

// The URL resolved with its "{name}" parts kept: they stand aside while it is resolved, which
// would encode their braces.
function withVariables(url: string, resolve: (text: string) => string): string {
  const names: string[] = [];
  const marked = url.replace(VARIABLE, (placeholder) => `~${names.push(placeholder) - 1}~`);
  return resolve(marked).replace(/~(\d+)~/g, (_, index: string) => names[Number(index)]);
}

const PLACES = new Set(["query", "path", "header", "cookie"]);

// Arrays and objects are written as `style` and `explode` say, as are path values of the label
// and matrix styles; unwritten, in the place's default style (form in the query and cookies,
// simple in paths and headers), exploded for form. A query value may keep reserved characters.
function serialisation(parameter: JsonObject, read: ApiParameter): Partial<ApiParameter> {
  if (!PLACES.has(read.in)) return {};
  const reserved = read.in === "query" && asBoolean(parameter.allowReserved) ? { allowReserved: true } : {};
  const written = asText(parameter.style);
  const composite = read.type === "array" || read.type === "object";
  if (!composite && !(read.in === "path" && (written === "label" || written === "matrix"))) return reserved;
  const style = written ?? (read.in === "query" || read.in === "cookie" ? "form" : "simple");
  return { style, explode: "explode" in parameter ? asBoolean(parameter.explode) : style === "form", ...reserved };
}

function schemaType(schema: unknown): string {
  const type = typeOf(schema);
  if (type === "array" || type === "object" || type === "boolean") return type;
  if (type === "integer" || type === "number") return "number";
  return "string";
}

// A schema's type; of a list of types (OpenAPI 3.1) the first that is not "null".
function typeOf(schema: unknown): string | undefined {
  if (!isObject(schema)) return undefined;
  if (Array.isArray(schema.type)) return asTextList(schema.type).find((type) => type !== "null");
  return asText(schema.type);
}

const FORM = "application/x-www-form-urlencoded";

function readRequestBody(raw: unknown, refs: RefResolver): RequestBodyShape | undefined {
  if (raw === undefined || raw === null) return undefined;
  const body = asObject(refs.target(raw));
  const content = asObject(body.content);
  const types = Object.keys(content);
  const first = chooseMediaType(types);
  const contentType = first && fitPatchType(first, types, typeOf(refs.target(asObject(content[first]).schema)));
  const media = contentType === undefined ? {} : asObject(content[contentType]);
  const schema = media.schema === undefined ? undefined : refs.expand(media.schema);
  const required = asBoolean(body.required);
  const essence = mediaEssence(contentType ?? "");
  const form = essence === FORM || essence.startsWith("multipart/");
  return {
    requestBody: {
      contentType: contentType ?? "application/json",
      schema,
      required,
      description: asText(body.description),
    },
    fields: form ? formFields(schema, asObject(media.encoding), required, essence !== FORM, refs) : [],
  };
}

// The properties of a form body's schema as form fields, each an input of its own as Swagger 2
// form parameters are: binary ones of a multipart body are file parts.
function formFields(schema: unknown, encoding: JsonObject, bodyRequired: boolean, multipart: boolean,
  refs: RefResolver): ApiParameter[] {
  const fields: ApiParameter[] = [];
  const required = new Set<string>();
  const properties: Array<[string, JsonObject]> = [];
  for (const part of [schema, ...asList(asObject(refs.target(schema)).allOf)]) {
    const shape = asObject(refs.target(part));
    for (const name of asTextList(shape.required)) required.add(name);
    for (const [name, property] of Object.entries(asObject(shape.properties))) {
      if (!properties.some(([known]) => known === name)) properties.push([name, asObject(refs.target(property))]);
    }
  }
  const binary = (schema: unknown) => isObject(schema) && typeOf(schema) === "string" && asText(schema.format) === "binary";
  for (const [name, property] of properties) {
    const field: ApiParameter = {
      name,
      in: "formData",
      required: bodyRequired && required.has(name),
      type: multipart && binary(property) ? "file" : schemaType(property),
      description: asText(property.description),
      default: asText(property.default),
    };
    if (multipart && field.type === "array" && binary(refs.target(property.items))) field.itemType = "file";
    const written = asObject(encoding[name]);
    // A multipart array sends one part per item; an urlencoded array or object follows its encoding.
    if (field.type === "array" || (field.type === "object" && !multipart)) {
      const style = multipart ? "form" : asText(written.style) ?? "form";
      field.style = style;
      field.explode = !multipart && "explode" in written ? asBoolean(written.explode) : style === "form";
    }
    fields.push(field);
  }
  return fields;
}

// Scheme, host and port of an absolute URL.
export function originOf(text: string): string | undefined {
  if (!URL.canParse(text)) return undefined;
  const origin = new URL(text).origin;
  return origin === "null" ? undefined : origin;
}
