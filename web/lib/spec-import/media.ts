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

// A range such as "application/*+json" or "*/*" names no type to send.
export function isMediaRange(type: string): boolean {
  return mediaEssence(type).includes("*");
}

// The body's media type among those a document lists: the first concrete JSON one, so that an
// operation that also takes JSON keeps a structured body, else the first concrete one; ranges
// only when nothing else is listed.
export function chooseMediaType(types: string[]): string | undefined {
  const concrete = types.filter((type) => !isMediaRange(type));
  return concrete.find(isJsonMediaType) ?? concrete[0] ?? types.find(isJsonMediaType) ?? types[0];
}

const JSON_PATCH = "application/json-patch+json";
const MERGE_PATCH = "application/merge-patch+json";

// A JSON Patch is an array of operations: where the body's schema is an object, a merge patch of
// the same operation is the type that fits it.
export function fitPatchType(chosen: string, types: string[], schemaType: string | undefined): string {
  if (mediaEssence(chosen) !== JSON_PATCH || schemaType !== "object") return chosen;
  return types.find((type) => mediaEssence(type) === MERGE_PATCH) ?? chosen;
}
