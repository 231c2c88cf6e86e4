// Resolves a document's internal references ("#/..."). References to other documents are left as
// they are (never fetched), and a reference met again inside its own expansion stays a reference,
// which cuts the cycle.
import { isObject, setOwn, type JsonObject } from "./values";

const REF_TAG = "[SpecImport]";

export class RefResolver {
  private readonly expanded = new Map<string, unknown>();
  private readonly expanding = new Set<string>();

  constructor(private readonly document: unknown) {}

  // The value a reference object stands for, followed through chains of references; the value
  // itself when it is no internal reference or its target is missing.
  target(value: unknown): unknown {
    const seen = new Set<string>();
    let current = value;
    for (;;) {
      const ref = internalRef(current);
      if (ref === undefined || seen.has(ref)) return current;
      seen.add(ref);
      const found = lookUp(this.document, ref);
      if (found === undefined) {
        console.warn(REF_TAG, `Reference not found: ${ref}`);
        return current;
      }
      current = found;
    }
  }

  // A copy of the value with every internal reference within it replaced by its expansion.
  expand(value: unknown): unknown {
    const ref = internalRef(value);
    if (ref !== undefined) {
      if (this.expanding.has(ref)) return value;
      if (this.expanded.has(ref)) return this.expanded.get(ref);
      const found = lookUp(this.document, ref);
      if (found === undefined) {
        console.warn(REF_TAG, `Reference not found: ${ref}`);
        return value;
      }
      this.expanding.add(ref);
      const result = this.expand(found);
      this.expanding.delete(ref);
      this.expanded.set(ref, result);
      return result;
    }
    if (Array.isArray(value)) return value.map((item) => this.expand(item));
    if (isObject(value)) {
      const copy: JsonObject = {};
      for (const [key, item] of Object.entries(value)) setOwn(copy, key, this.expand(item));
      return copy;
    }
    return value;
  }
}

function internalRef(value: unknown): string | undefined {
  if (!isObject(value) || typeof value.$ref !== "string") return undefined;
  return value.$ref.startsWith("#") ? value.$ref : undefined;
}

// Follows a JSON pointer written as a URI fragment ("#/components/schemas/Pet").
function lookUp(document: unknown, ref: string): unknown {
  let pointer = ref.slice(1);
  try {
    pointer = decodeURIComponent(pointer);
  } catch {
    return undefined;
  }
  if (pointer === "") return document;
  if (!pointer.startsWith("/")) return undefined;
  let current: unknown = document;
  for (const raw of pointer.slice(1).split("/")) {
    const key = raw.replace(/~1/g, "/").replace(/~0/g, "~");
    if (Array.isArray(current)) current = /^\d+$/.test(key) ? current[Number(key)] : undefined;
    else if (isObject(current) && Object.hasOwn(current, key)) current = current[key];
    else return undefined;
    if (current === undefined) return undefined;
  }
  return current;
}
