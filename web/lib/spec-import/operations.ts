// What the OpenAPI 3 and Swagger 2 readers share: the walk over paths and methods, operation
// names, tags, parameters, authentication and the specification record.
import type { IdSource } from "./ids";
import type {
  ApiParameter, ParsedApi, ParsedCollection, ParsedSpec, RequestBody, SecurityScheme, ServerTemplate,
} from "./model";
import type { RefResolver } from "./refs";
import { DEFAULT_GROUP, groupOperations } from "./grouping";
import { operationAuth, resolveSecurity } from "./security";
import { asBoolean, asList, asObject, asText, asTextList, isObject, type JsonObject } from "./values";

export const IMPORT_TAG = "[SpecImport]";

const METHODS = ["GET", "POST", "PUT", "DELETE", "PATCH", "HEAD", "OPTIONS"] as const;

export interface OperationContext {
  path: string;
  method: string;
  pathItem: JsonObject;
  operation: JsonObject;
}

// Every operation of `paths`, in document order and the fixed method order.
function eachOperation(paths: unknown, refs: RefResolver, visit: (context: OperationContext) => void) {
  for (const [path, rawItem] of Object.entries(asObject(paths))) {
    const pathItem = asObject(refs.target(rawItem));
    for (const method of METHODS) {
      const operation = pathItem[method.toLowerCase()];
      if (isObject(operation)) visit({ path, method, pathItem, operation });
    }
  }
}

export interface DocumentShape {
  baseUrl: string;
  servers?: string[];
  securitySchemes: Record<string, SecurityScheme>;
  parameterType: (parameter: JsonObject) => string;
  // How the parameter's array or object value is written, when the document's kind says so.
  serialisation?: (parameter: JsonObject, read: ApiParameter) => Partial<ApiParameter>;
  requestBody?: (context: OperationContext) => RequestBodyShape | undefined;
  // The operation's own servers and base URL, where its path item or itself lists servers.
  operationServers?: (context: OperationContext) => { servers: string[]; baseUrl: string; server?: ServerTemplate } | undefined;
  // Parameters that the request body stands for: they leave the list.
  inBody?: (parameter: ApiParameter) => boolean;
}

// The request body, and the form fields it is sent as (after the other parameters).
export interface RequestBodyShape {
  requestBody: RequestBody;
  fields: ApiParameter[];
}

export function readDocument(document: JsonObject, refs: RefResolver, newId: IdSource, shape: DocumentShape): ParsedSpec {
  const id = newId();
  const globalAuth = resolveSecurity(document.security, shape.securitySchemes);
  const collections = readOperations(document.paths, refs, shape.baseUrl, newId, (api, context) => {
    const parameters = mergedParameters(context, refs, shape);
    const body = shape.requestBody?.(context);
    api.parameters = [
      ...(shape.inBody ? parameters.filter((parameter) => !shape.inBody?.(parameter)) : parameters),
      ...(body?.fields ?? []),
    ];
    api.requestBody = body?.requestBody;
    api.auth = operationAuth(context.operation, shape.securitySchemes, document.security);
    const own = shape.operationServers?.(context);
    if (own) Object.assign(api, own);
  });
  return {
    id,
    ...readInfo(document.info),
    collections,
    baseUrl: shape.baseUrl,
    servers: shape.servers,
    globalAuth,
    securitySchemes: shape.securitySchemes,
    source: "openapi",
  };
}

// Every operation, completed by the reader (parameters, body, authentication), grouped by its tags.
function readOperations(
  paths: unknown, refs: RefResolver, baseUrl: string, newId: IdSource,
  complete: (api: ParsedApi, context: OperationContext) => void,
): ParsedCollection[] {
  const operations: Array<{ api: ParsedApi; groups: string[] }> = [];
  eachOperation(paths, refs, (context) => {
    const api = operationBase(context, baseUrl, newId);
    complete(api, context);
    operations.push({ api, groups: api.tags ?? [] });
  });
  return groupOperations(operations, newId);
}

// The fields both readers fill alike.
function operationBase(context: OperationContext, baseUrl: string, newId: IdSource): ParsedApi {
  const { operation, method, path } = context;
  const operationId = asText(operation.operationId) ?? `${method.toLowerCase()}_${path.replace(/\//g, "_")}`;
  const summary = asText(operation.summary);
  return {
    id: newId(),
    operationId,
    name: summary || operationId,
    method,
    path,
    baseUrl,
    parameters: [],
    description: asText(operation.description),
    summary,
    // An operation without tags belongs to the default group; one with an empty list to none
    // (grouping still puts every operation in the default one when no group comes about).
    tags: Array.isArray(operation.tags) ? asTextList(operation.tags) : [DEFAULT_GROUP],
    deprecated: "deprecated" in operation ? asBoolean(operation.deprecated) : undefined,
  };
}

// The path item's parameters, then the operation's; an operation parameter replaces the path
// item's one with the same name and location.
function mergedParameters(context: OperationContext, refs: RefResolver, shape: DocumentShape): ApiParameter[] {
  const where = `${context.method} ${context.path}`;
  const pathLevel = readParameters(context.pathItem.parameters, refs, shape, where);
  const own = readParameters(context.operation.parameters, refs, shape, where);
  const key = (p: ApiParameter) => `${p.in}\u0000${p.name}`;
  const replaced = new Set(own.map(key));
  return [...pathLevel.filter((p) => !replaced.has(key(p))), ...own];
}

// Header parameters that the documents' own rules ignore: the body gives the Content-Type, the
// replies the Accept and the security requirements the Authorization.
const IGNORED_HEADERS = new Set(["content-type", "accept", "authorization"]);

function readParameters(list: unknown, refs: RefResolver, shape: DocumentShape, where: string): ApiParameter[] {
  const out: ApiParameter[] = [];
  for (const raw of asList(list)) {
    const parameter = asObject(refs.target(raw));
    const name = asText(parameter.name);
    const location = asText(parameter.in);
    if (!name || !location) {
      console.warn(IMPORT_TAG, `Parameter without name or location left out of ${where}:`, JSON.stringify(raw));
      continue;
    }
    if (location === "header" && IGNORED_HEADERS.has(name.toLowerCase())) continue;
    const read: ApiParameter = {
      name,
      in: location,
      required: asBoolean(parameter.required),
      type: shape.parameterType(parameter),
      description: asText(parameter.description),
      default: asText(parameter.default),
    };
    out.push({ ...read, ...shape.serialisation?.(parameter, read) });
  }
  return out;
}

// The title, version and description of `info`.
function readInfo(info: unknown): { title: string; version?: string; description?: string } {
  const fields = asObject(info);
  return { title: asText(fields.title) || "API", version: asText(fields.version), description: asText(fields.description) };
}
