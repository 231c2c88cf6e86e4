import { firstLines } from "@/lib/text-preview";
import { readJsonField, schemaShape } from "@/lib/tool-form";

// The input form of a tool, from its JSON input schema, and the arguments it sends.

export type FormValues = Record<string, unknown>;
export type FieldKind = "checkbox" | "select" | "number" | "text";

// Where the tools page's form and the canvas executor's form differ.
export interface FormRules {
  // The first, empty choice of a selection list.
  emptyChoice: (property: { label: string; description?: string }) => string;
  // What an emptied number field stores.
  emptyNumber: "" | 0;
  // Whether a boolean property with an `enum` is a selection list rather than a checkbox.
  enumBeforeBoolean: boolean;
  // Whether a selection list shows the property's `default` until a choice is made.
  selectShowsDefault: boolean;
}

export const TOOLS_PAGE_FORM: FormRules = {
  emptyChoice: ({ label, description }) => description ?? `Select ${label}`,
  emptyNumber: "",
  enumBeforeBoolean: false,
  selectShowsDefault: false,
};

export const CANVAS_EXECUTOR_FORM: FormRules = {
  emptyChoice: () => "Select...",
  emptyNumber: 0,
  enumBeforeBoolean: true,
  selectShowsDefault: true,
};

export interface FormField {
  name: string;
  label: string;
  kind: FieldKind;
  // Shown with "*" and enforced by the form; never for a checkbox.
  required: boolean;
  description?: string;
  // The description's first line, bounded: what a field shows as its placeholder or empty choice.
  hint?: string;
  options?: string[];
  // The text of a selection list's empty first choice.
  emptyChoice?: string;
  // What the field stores once emptied (number fields).
  emptyNumber?: "" | 0;
  defaultValue?: unknown;
  minimum?: number;
  maximum?: number;
  // "number" properties take fractions; "integer" ones whole numbers.
  integer?: boolean;
  // Array and object properties are edited as JSON text.
  structured?: "array" | "object";
  // What the JSON of such a property looks like, when its schema says more than its kind.
  shape?: string;
}

type Item = Record<string, unknown>;
const isObject = (value: unknown): value is Item => Boolean(value) && typeof value === "object" && !Array.isArray(value);
const text = (value: unknown) => (typeof value === "string" && value !== "" ? value : undefined);
const finite = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : undefined);

// A placeholder is laid out on a line of its own: a server's description of any length shows as
// its first line, cut.
const HINT_LIMIT = { lines: 1, characters: 120 };
function hintOf(description: string | undefined): string | undefined {
  if (description === undefined) return undefined;
  const { shown, cut } = firstLines(description, HINT_LIMIT);
  return cut ? `${shown} …` : shown;
}

export function formFields(schema: unknown, rules: FormRules = TOOLS_PAGE_FORM): FormField[] {
  const properties = isObject(schema) && isObject(schema.properties) ? schema.properties : {};
  const required = new Set(isObject(schema) && Array.isArray(schema.required) ? schema.required : []);
  return Object.entries(properties).map(([name, raw]) => {
    const property = isObject(raw) ? raw : {};
    const description = text(property.description);
    const base = { name, label: text(property.title) ?? name, description, hint: hintOf(description) };
    const isRequired = required.has(name);
    const select = Array.isArray(property.enum)
      ? {
        ...base, kind: "select", required: isRequired, options: property.enum.map(String),
        emptyChoice: rules.emptyChoice({ label: base.label, description: base.hint }),
        defaultValue: rules.selectShowsDefault ? property.default : undefined,
      } satisfies FormField
      : undefined;
    if (select && rules.enumBeforeBoolean) return select;
    // A required checkbox would have to be ticked; false is an answer too.
    if (property.type === "boolean") return { ...base, kind: "checkbox", required: false };
    if (select) return select;
    const numeric = property.type === "number" || property.type === "integer";
    const structured = property.type === "array" || property.type === "object" ? property.type : undefined;
    const shape = structured ? schemaShape(property) : undefined;
    return {
      ...base,
      kind: numeric ? "number" : "text",
      required: isRequired,
      defaultValue: property.default,
      minimum: finite(property.minimum),
      maximum: finite(property.maximum),
      integer: property.type === "integer",
      emptyNumber: numeric ? rules.emptyNumber : undefined,
      structured,
      shape: shape === structured ? undefined : shape,
    } satisfies FormField;
  });
}

// What typing into a field stores: a number field a number, or its rule's value once emptied.
export function typedValue(field: FormField, input: string): unknown {
  if (field.kind !== "number") return input;
  return input === "" ? field.emptyNumber ?? "" : Number(input);
}

// The text a field shows: its value, else its default, else nothing.
export function shownValue(field: FormField, values: FormValues): string {
  const value = Object.hasOwn(values, field.name) ? values[field.name] : field.defaultValue;
  if (value === undefined || value === null) return "";
  return typeof value === "string" ? value : typeof value === "object" ? JSON.stringify(value) : String(value);
}

export interface FormReading {
  // What the call sends.
  args: FormValues;
  // Why the text of an array or object field cannot be sent, by field name.
  problems: Record<string, string>;
}

// The array and object fields of a form by name, found once per form: a keystroke reads the form
// again, and a form of thousands of fields would otherwise be walked at every key.
const structuredOfForm = new WeakMap<FormField[], Map<string, "array" | "object">>();
function structuredFields(fields: FormField[]): Map<string, "array" | "object"> {
  let found = structuredOfForm.get(fields);
  if (!found) {
    found = new Map(fields.filter((f) => f.structured).map((f) => [f.name, f.structured!]));
    structuredOfForm.set(fields, found);
  }
  return found;
}

// The touched fields only (a shown default is not sent); array and object fields as the JSON their
// text holds, left out while it is blank or not JSON of their kind (with the problem said).
export function readForm(fields: FormField[], values: FormValues): FormReading {
  const structured = structuredFields(fields);
  const reading: FormReading = { args: {}, problems: {} };
  for (const [name, value] of Object.entries(values)) {
    const kind = structured.get(name);
    if (!kind || typeof value !== "string") {
      reading.args[name] = value;
      continue;
    }
    const json = readJsonField(kind, value);
    if (json.state === "value") reading.args[name] = json.value;
    else if (json.state === "invalid") reading.problems[name] = json.problem;
  }
  return reading;
}

export const toolArguments = (fields: FormField[], values: FormValues): FormValues => readForm(fields, values).args;

// Why a field's control stops the call, in words shown beside it; null when it does not, or when
// the field says so itself (text that is not JSON of its kind).
export function stopReason(field: FormField, control: { validity: ValidityState; validationMessage: string }): string | null {
  const { validity } = control;
  if (validity.valid || validity.customError) return null;
  // A number field holding text that is no number ("1e") has no value, so the web view finds it
  // missing too: what was typed is the fault.
  if (validity.badInput) return "Not a number";
  if (validity.valueMissing) return field.kind === "select" ? "Required: choose a value" : "Required: fill in this field";
  if (validity.rangeUnderflow) return `Must be at least ${field.minimum}`;
  if (validity.rangeOverflow) return `Must be at most ${field.maximum}`;
  if (validity.stepMismatch && field.integer) return "Must be a whole number";
  return control.validationMessage || "This value cannot be sent";
}
