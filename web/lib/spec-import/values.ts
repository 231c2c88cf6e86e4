// Readers of document values into the model's kinds. A value of another JSON kind becomes text
// rather than reaching the backend, which would refuse the whole model.

export type JsonObject = Record<string, unknown>;

export function isObject(value: unknown): value is JsonObject {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function asObject(value: unknown): JsonObject {
  return isObject(value) ? value : {};
}

export function asList(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

// Text of a value: numbers and booleans as written, a described object ({content}) by its
// content, anything else as JSON. Absent and null give undefined.
export function asText(value: unknown): string | undefined {
  if (value === undefined || value === null) return undefined;
  if (typeof value === "string") return value;
  if (typeof value === "number" || typeof value === "boolean" || typeof value === "bigint") return String(value);
  if (isObject(value) && "content" in value) return asText(value.content);
  return JSON.stringify(value);
}

export function asBoolean(value: unknown): boolean {
  return value === true || value === "true";
}

// The texts of a list, leaving out absent entries.
export function asTextList(value: unknown): string[] {
  return asList(value).map(asText).filter((text): text is string => text !== undefined);
}

// Sets a key as an own property, so that a document's "__proto__" key stays plain data.
export function setOwn(target: JsonObject, key: string, value: unknown) {
  // Only "__proto__" is an accessor of plain objects; any other key is an own property when set.
  if (key === "__proto__") Object.defineProperty(target, key, { value, enumerable: true, writable: true, configurable: true });
  else target[key] = value;
}
