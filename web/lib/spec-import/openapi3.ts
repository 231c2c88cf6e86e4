// OpenAPI 3 documents (and documents with only `paths`) into the generation model.
import type { IdSource } from "./ids";
import { PLACEHOLDER_BASE_URL, type ApiParameter, type ParsedSpec, type RequestBody } from "./model";
import { RefResolver } from "./refs";
import { readDocument } from "./operations";
import { readSecuritySchemes } from "./security";
import { asBoolean, asList, asObject, asText, isObject, type JsonObject } from "./values";

export function readOpenApi3(document: JsonObject, sourceName: string, newId: IdSource): ParsedSpec {
  const refs = new RefResolver(document);
  const servers = asList(document.servers)
    .map((server) => asText(asObject(server).url))
    .filter((url): url is string => url !== undefined);
  return readDocument(document, refs, newId, {
    baseUrl: servers[0] ?? originOf(sourceName) ?? PLACEHOLDER_BASE_URL,
    servers,
    securitySchemes: readSecuritySchemes(asObject(document.components).securitySchemes, (value) => refs.target(value), true),
    parameterType: (parameter) => schemaType(refs.target(parameter.schema)),
    serialisation: querySerialisation,
    requestBody: ({ operation }) => readRequestBody(operation.requestBody, refs),
  });
}

// Arrays and objects in the query are written as `style` and `explode` say; unwritten, as form
// with explode, the document format's default.
function querySerialisation(parameter: JsonObject, read: ApiParameter): Partial<ApiParameter> {
  if (read.in !== "query" || (read.type !== "array" && read.type !== "object")) return {};
  const style = asText(parameter.style) ?? "form";
  return { style, explode: "explode" in parameter ? asBoolean(parameter.explode) : style === "form" };
}

function schemaType(schema: unknown): string {
  const type = isObject(schema) ? schema.type : undefined;
  if (type === "array" || type === "object" || type === "boolean") return type;
  if (type === "integer" || type === "number") return "number";
  return "string";
}

function readRequestBody(raw: unknown, refs: RefResolver): RequestBody | undefined {
  if (raw === undefined || raw === null) return undefined;
  const body = asObject(refs.target(raw));
  const content = asObject(body.content);
  const contentType = Object.keys(content)[0];
  const media = contentType === undefined ? {} : asObject(content[contentType]);
  return {
    contentType: contentType ?? "application/json",
    schema: media.schema === undefined ? undefined : refs.expand(media.schema),
    required: asBoolean(body.required),
    description: asText(body.description),
  };
}

// Scheme, host and port of an absolute URL.
export function originOf(text: string): string | undefined {
  if (!URL.canParse(text)) return undefined;
  const origin = new URL(text).origin;
  return origin === "null" ? undefined : origin;
}
