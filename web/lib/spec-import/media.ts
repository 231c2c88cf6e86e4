// Media types of request bodies as the documents list them.

// The type and subtype, lower-cased, without parameters.
export function mediaEssence(type: string): string {
  return type.split(";")[0].trim().toLowerCase();
}

// "application/json" and every "+json" type.
export function isJsonMediaType(type: string): boolean {
  const essence = mediaEssence(type);
  return essence === "application/json" || essence.endsWith("+json");
}

// The body's media type among those a document lists: the first JSON one, so that an operation
// that also takes JSON keeps a structured body, else the first listed.
export function chooseMediaType(types: string[]): string | undefined {
  return types.find(isJsonMediaType) ?? types[0];
}
