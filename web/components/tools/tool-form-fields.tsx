"use client";
import { useId } from "react";
import { SearchablePicker } from "@/components/ui";
import { GrowingTextArea } from "./growing-text-area";
import { shownValue, typedValue, type FormField, type FormValues } from "./tool-form";

// One input per schema property.

const FRAME = "w-full rounded-md border border-foreground/15 bg-background px-3 text-sm outline-none focus:border-accent";
const INPUT = `h-9 ${FRAME}`;
const TEXT_AREA = `${FRAME} resize-y py-2 leading-5`;
const MAX_ROWS = 12;

// A text field grows with the lines it holds, so line breaks typed or pasted stay visible; where
// the layout is known it also grows with the lines that wrap.
const rowsFor = (text: string) => Math.min(MAX_ROWS, text.split("\n").length);

// Past this many values a choice is a searchable picker that draws only the values in view.
const LONG_CHOICE = 100;

const JSON_HINTS = { array: "JSON array", object: "JSON object" } as const;

function Field({ field, values, onChange }: { field: FormField; values: FormValues; onChange: (name: string, value: unknown) => void }) {
  const id = useId();
  const description = field.description && <p className="text-xs text-muted">{field.description}</p>;
  const label = (
    <label htmlFor={id} className="text-xs font-medium text-foreground/80">
      {field.label}
      {field.required && <span className="ml-0.5 text-red-500">*</span>}
    </label>
  );
  const jsonHint = field.structured && <span className="text-xs text-muted" data-testid="json-hint">Takes a {JSON_HINTS[field.structured]}</span>;

  if (field.kind === "checkbox") {
    return (
      <div className="flex flex-col gap-1">
        <div className="flex items-center gap-2">
          <input id={id} name={field.name} type="checkbox" checked={values[field.name] === true} onChange={(e) => onChange(field.name, e.target.checked)} />
          {label}
        </div>
        {description}
      </div>
    );
  }

  return (
    <div className="flex flex-col gap-1">
      <div className="flex items-baseline gap-2">{label}{jsonHint}</div>
      {field.kind === "select" && field.options!.length > LONG_CHOICE ? (
        <SearchablePicker id={id} name={field.name} required={field.required} value={shownValue(field, values)} options={field.options!}
          emptyChoice={field.emptyChoice!} onChange={(value) => onChange(field.name, value)} />
      ) : field.kind === "select" ? (
        <select id={id} name={field.name} required={field.required} className={INPUT} value={shownValue(field, values)} onChange={(e) => onChange(field.name, e.target.value)}>
          <option value="">{field.emptyChoice}</option>
          {field.options!.map((option) => <option key={option} value={option}>{option}</option>)}
        </select>
      ) : field.kind === "number" ? (
        <input
          id={id}
          name={field.name}
          type="number"
          required={field.required}
          placeholder={field.description}
          min={field.minimum}
          max={field.maximum}
          step={field.integer ? undefined : "any"}
          className={INPUT}
          value={shownValue(field, values)}
          onChange={(e) => onChange(field.name, typedValue(field, e.target.value))}
        />
      ) : (
        <GrowingTextArea
          id={id}
          name={field.name}
          required={field.required}
          placeholder={field.description ?? (field.structured ? JSON_HINTS[field.structured] : undefined)}
          maxRows={MAX_ROWS}
          rows={rowsFor(shownValue(field, values))}
          className={TEXT_AREA}
          value={shownValue(field, values)}
          onChange={(e) => onChange(field.name, typedValue(field, e.target.value))}
        />
      )}
      {description}
    </div>
  );
}

export function ToolFormFields({ fields, values, onChange }: { fields: FormField[]; values: FormValues; onChange: (name: string, value: unknown) => void }) {
  if (fields.length === 0) return <p className="text-sm text-muted">No arguments required for this tool</p>;
  return (
    <div className="flex flex-col gap-4">
      {fields.map((field) => <Field key={field.name} field={field} values={values} onChange={onChange} />)}
    </div>
  );
}
