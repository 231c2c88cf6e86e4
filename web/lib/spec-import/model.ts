// The generation model as the importer builds it and the backend reads it (camelCase keys; an
// optional value the importer has none for is left undefined and so omitted from the JSON).

export type ImportSource = "openapi" | "postman";

export type AuthType = "none" | "api-key" | "bearer" | "basic" | "oauth2";

export interface AuthConfig {
  type: AuthType;
  name?: string;
  in?: string;
  // Every API key of the requirement (the first is `name` and `in`), when it names more than one:
  // all of them go together.
  keys?: ApiKeyRef[];
  // The requirement names an HTTP bearer scheme beside its API keys: the token goes with them.
  bearer?: boolean;
}

export interface ApiKeyRef {
  scheme: string;
  name: string;
  in: string;
}

// A variable of a server URL: its default and the values the document allows.
export interface ServerVariable {
  default?: string;
  enum?: string[];
  description?: string;
}

// A server URL whose "{name}" parts are variables; the `baseUrl` beside it is the URL with each
// variable's default.
export interface ServerTemplate {
  url: string;
  variables: Record<string, ServerVariable>;
}

export interface SecurityScheme {
  type: string;
  name?: string;
  in?: string;
  scheme?: string;
  description?: string;
}

export interface ApiParameter {
  name: string;
  in: string;
  required: boolean;
  type: string;
  description?: string;
  default?: string;
  // How an array or object value is written into the query or a form, as the document says it:
  // OpenAPI 3 `style` and `explode`, Swagger 2 `collectionFormat`.
  style?: string;
  explode?: boolean;
  collectionFormat?: string;
  // A query value whose reserved characters (RFC 3986) are sent as they are.
  allowReserved?: boolean;
  // The kind of an array's items where it is not the array's own: "file" for the binary items of
  // a multipart field, each sent as a file part.
  itemType?: string;
}

export interface RequestBody {
  contentType: string;
  schema?: unknown;
  required: boolean;
  description?: string;
}

export interface ParsedApi {
  id: string;
  operationId?: string;
  name: string;
  method: string;
  path: string;
  baseUrl: string;
  // The server URLs that the operation or its path item lists, which `baseUrl` then comes from.
  servers?: string[];
  // The first of them, when its URL holds variables.
  server?: ServerTemplate;
  fullUrl?: string;
  parameters: ApiParameter[];
  requestBody?: RequestBody;
  auth?: AuthConfig;
  description?: string;
  summary?: string;
  tags?: string[];
  // Kept for the wizard's badge; the backend ignores it.
  deprecated?: boolean;
}

export interface ParsedCollection {
  id: string;
  name: string;
  description?: string;
  apis: ParsedApi[];
}

export interface ParsedSpec {
  id: string;
  title: string;
  version?: string;
  description?: string;
  collections: ParsedCollection[];
  baseUrl: string;
  servers?: string[];
  // The server of `baseUrl`, when its URL holds variables.
  server?: ServerTemplate;
  globalAuth?: AuthConfig;
  securitySchemes: Record<string, SecurityScheme>;
  source: ImportSource;
}

// Used when a document names no base URL of its own.
export const PLACEHOLDER_BASE_URL = "https://api.example.com";
