// Resolves a document's internal references ("#/..."). References to other documents are left as
// they are (never fetched), a reference met again inside its own expansion stays a reference,
// which cuts the cycle, and expansions are bounded in depth and size.
import { asText, isObject, setOwn, type JsonObject } from "./values";

const REF_TAG = "[SpecImport]";

// Bounds of one expanded value (an operation's request body schema): its nesting in JSON levels,
// well inside the backend's limit for a whole command, and its JSON text's length, roughly, so
// that thousands of operations still make a model the page can send. A reference whose expansion
// would pass them becomes a plain object schema with its description.
export const MAX_EXPANSION_DEPTH = 64;
export const MAX_EXPANSION_SIZE = 16 * 1024;

// A copied value with the length of its JSON text and its nesting (0 for a plain value).
interface Copy {
  value: unknown;
  size: number;
  height: number;
}

export class RefResolver {
  // Each reference's expansion, made once and shared by every place that fits it.
  private readonly expanded = new Map<string, Copy>();
  private readonly expanding = new Set<string>();
  private readonly plains = new Map<string, Copy>();
  private readonly targets = new Map<string, unknown>();

  constructor(private readonly document: unknown) {}

  // The value a reference points at, looked up once.
  private lookUp(ref: string): unknown {
    if (!this.targets.has(ref)) this.targets.set(ref, lookUp(this.document, ref));
    return this.targets.get(ref);
  }

  // The value a reference object stands for, followed through chains of references; the value
  // itself when it is no internal reference or its target is missing.
  target(value: unknown): unknown {
    const seen = new Set<string>();
    let current = value;
    for (;;) {
      const ref = internalRef(current);
      if (ref === undefined || seen.has(ref)) return current;
      seen.add(ref);
      const found = this.lookUp(ref);
      if (found === undefined) {
        console.warn(REF_TAG, `Reference not found: ${ref}`);
        return current;
      }
      current = found;
    }
  }

  // A copy of the value with the internal references within it replaced by their expansions, as
  // far as the bounds allow.
  expand(value: unknown): unknown {
    return this.copy(value, 0, { left: MAX_EXPANSION_SIZE }).value;
  }

  // `depth` counts the JSON levels above the value; every piece of the copy is charged to `budget`.
  private copy(value: unknown, depth: number, budget: Budget): Copy {
    const ref = internalRef(value);
    if (ref !== undefined) return this.place(ref, value, depth, budget);
    if (Array.isArray(value)) {
      const out: unknown[] = [];
      // The brackets and commas.
      const own = 1 + Math.max(1, value.length);
      let size = own;
      let height = 0;
      for (const item of value) {
        const member = this.copy(item, depth + 1, budget);
        out.push(member.value);
        size += member.size;
        height = Math.max(height, member.height);
      }
      budget.left -= own;
      return { value: out, size, height: height + 1 };
    }
    if (!isObject(value)) return charge(budget, { value, size: plainSize(value), height: 0 });
    const out: JsonObject = {};
    let own = 2;
    let size = 0;
    let height = 0;
    for (const key of Object.keys(value)) {
      const member = this.copy(value[key], depth + 1, budget);
      setOwn(out, key, member.value);
      // The key with its quotes, colon and comma.
      own += key.length + 4;
      size += member.size;
      height = Math.max(height, member.height);
    }
    budget.left -= own;
    return { value: out, size: size + own, height: height + 1 };
  }

  // A reference at `depth`: its shared expansion when that fits the bounds, else its plain form.
  private place(ref: string, value: unknown, depth: number, budget: Budget): Copy {
    // A reference within its own expansion stays as written.
    if (this.expanding.has(ref)) return charge(budget, { value, size: ref.length + 12, height: 1 });
    const target = this.lookUp(ref);
    if (target === undefined) {
      console.warn(REF_TAG, `Reference not found: ${ref}`);
      return charge(budget, { value, size: ref.length + 12, height: 1 });
    }
    const expansion = this.expansionOf(ref, target);
    if (expansion && expansion.size <= budget.left) {
      if (depth + expansion.height <= MAX_EXPANSION_DEPTH) return charge(budget, expansion);
      // Too deep where it stands: a copy of its own, with its references in turn shared where
      // they fit, when that copy fits.
      const left = budget.left;
      this.expanding.add(ref);
      const copy = this.copy(target, depth, budget);
      this.expanding.delete(ref);
      if (depth + copy.height <= MAX_EXPANSION_DEPTH) return copy;
      budget.left = left;
    }
    return charge(budget, this.plainOf(ref, target));
  }

  private plainOf(ref: string, target: unknown): Copy {
    let plain = this.plains.get(ref);
    if (plain === undefined) {
      const value = plainSchema(target);
      plain = { value, size: JSON.stringify(value).length, height: 1 };
      this.plains.set(ref, plain);
    }
    return plain;
  }

  // None is made inside as many others as the depth allows: it could not fit where it stands
  // (each reference adds a level), and the recursion stays short.
  private expansionOf(ref: string, target: unknown): Copy | undefined {
    let expansion = this.expanded.get(ref);
    if (expansion === undefined && this.expanding.size < MAX_EXPANSION_DEPTH) {
      this.expanding.add(ref);
      expansion = this.copy(target, 0, { left: MAX_EXPANSION_SIZE });
      this.expanding.delete(ref);
      this.expanded.set(ref, expansion);
    }
    return expansion;
  }
}

interface Budget {
  left: number;
}

function charge(budget: Budget, copy: Copy): Copy {
  budget.left -= copy.size;
  return copy;
}

function plainSize(value: unknown): number {
  return typeof value === "string" ? value.length + 2 : String(value).length;
}

// What stands for a schema past the bounds.
function plainSchema(schema: unknown): JsonObject {
  const description = isObject(schema) ? asText(schema.description) : undefined;
  return description === undefined ? { type: "object" } : { type: "object", description };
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
