// A short picture of the JSON a schema takes, such as [{"path": string, "note"?: string}, …]: what
// a field that is edited as JSON shows as its hint. Bounded in depth and length, whatever the
// schema holds; references are not followed.

type Item = Record<string, unknown>;
const isObject = (value: unknown): value is Item => Boolean(value) && typeof value === "object" && !Array.isArray(value);

const MAX_DEPTH = 3;
const MAX_PROPERTIES = 8;
const MAX_CHOICES = 5;
const MAX_NAME = 40;
export const MAX_SHAPE_LENGTH = 240;

const PLAIN_TYPES = new Set(["string", "number", "integer", "boolean", "null"]);

const clip = (text: string, limit: number) => (text.length > limit ? `${text.slice(0, limit - 1)}…` : text);
const quoted = (value: unknown) => clip(JSON.stringify(value) ?? String(value), MAX_NAME);

function choices(values: unknown[]): string {
  const shown = values.slice(0, MAX_CHOICES).map(quoted);
  if (values.length > MAX_CHOICES) shown.push("…");
  return shown.join(" | ");
}

function objectShape(schema: Item, depth: number): string {
  const properties = isObject(schema.properties) ? Object.entries(schema.properties) : [];
  if (properties.length === 0) return "object";
  const required = new Set(Array.isArray(schema.required) ? schema.required : []);
  const shown = properties.slice(0, MAX_PROPERTIES).map(([name, property]) =>
    `${quoted(name)}${required.has(name) ? "" : "?"}: ${shapeOf(property, depth + 1)}`);
  if (properties.length > MAX_PROPERTIES) shown.push("…");
  return `{${shown.join(", ")}}`;
}

function shapeOf(schema: unknown, depth: number): string {
  if (!isObject(schema)) return "any";
  if (depth > MAX_DEPTH) return "…";
  if (Array.isArray(schema.enum)) return choices(schema.enum);
  if (Object.hasOwn(schema, "const")) return quoted(schema.const);
  const union = Array.isArray(schema.anyOf) ? schema.anyOf : Array.isArray(schema.oneOf) ? schema.oneOf : undefined;
  if (union && union.length > 0) return union.slice(0, MAX_CHOICES).map((part) => shapeOf(part, depth + 1)).join(" | ");
  if (Array.isArray(schema.type)) return schema.type.slice(0, MAX_CHOICES).map((type) => shapeOf({ ...schema, type }, depth)).join(" | ");
  const type = schema.type ?? (isObject(schema.properties) ? "object" : undefined);
  if (type === "object") return objectShape(schema, depth);
  if (type === "array") return isObject(schema.items) ? `[${shapeOf(schema.items, depth + 1)}, …]` : "array";
  return typeof type === "string" && PLAIN_TYPES.has(type) ? type : "any";
}

export function schemaShape(schema: unknown): string {
  return clip(shapeOf(schema, 0), MAX_SHAPE_LENGTH);
}
