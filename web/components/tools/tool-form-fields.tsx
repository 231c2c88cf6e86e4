"use client";
import { useId } from "react";
import { shownValue, typedValue, type FormField, type FormValues } from "./tool-form";

// One input per schema property.

const INPUT = "h-9 w-full rounded-md border border-foreground/15 bg-background px-3 text-sm outline-none focus:border-accent";

function Field({ field, values, onChange }: { field: FormField; values: FormValues; onChange: (name: string, value: unknown) => void }) {
  const id = useId();
  const description = field.description && <p className="text-xs text-muted">{field.description}</p>;
  const label = (
    <label htmlFor={id} className="text-xs font-medium text-foreground/80">
      {field.label}
      {field.required && <span className="ml-0.5 text-red-500">*</span>}
    </label>
  );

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
      {label}
      {field.kind === "select" ? (
        <select id={id} name={field.name} required={field.required} className={INPUT} value={shownValue(field, values)} onChange={(e) => onChange(field.name, e.target.value)}>
          <option value="">{field.description ?? `Select ${field.label}`}</option>
          {field.options!.map((option) => <option key={option} value={option}>{option}</option>)}
        </select>
      ) : (
        <input
          id={id}
          name={field.name}
          type={field.kind === "number" ? "number" : "text"}
          required={field.required}
          placeholder={field.description}
          min={field.minimum}
          max={field.maximum}
          step={field.kind === "number" && !field.integer ? "any" : undefined}
          className={INPUT}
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
