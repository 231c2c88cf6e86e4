"use client";
import { memo, useEffect, useId, useMemo, useRef, useState, type KeyboardEvent, type SyntheticEvent } from "react";
import { CollapsibleText } from "@/components/shared/collapsible-text";
import { SearchablePicker, visibleNameNodes } from "@/components/ui";
import { useCollectedWhenGone } from "@/lib/use-collected-when-gone";
import { runFromField, submitOnEnter } from "./fields-form";
import { GrowingTextArea, useRefitOnWidth } from "./growing-text-area";
import { readForm, shownValue, stopReason, typedValue, type FormField, type FormValues } from "./tool-form";

// One input per schema property.

const FRAME = "w-full rounded-md border border-foreground/15 bg-background px-3 text-sm outline-none focus:border-accent";
const INPUT = `h-9 ${FRAME} aria-[invalid=true]:border-red-500`;
const TEXT_AREA = `${FRAME} resize-y py-2 leading-5 aria-[invalid=true]:border-red-500`;
const MAX_ROWS = 12;

// A form opens with this many fields at once and adds the rest a step at a time, so the page keeps
// answering while a schema of thousands of properties is laid out.
export const FIRST_FIELDS = 60;
export const FIELDS_PER_STEP = 250;

// A text field grows with the lines it holds, so line breaks typed or pasted stay visible; where
// the layout is known it also grows with the lines that wrap.
const rowsFor = (text: string) => Math.min(MAX_ROWS, text.split("\n").length);

// Past this many values a choice is a searchable picker that draws only the values in view.
const LONG_CHOICE = 100;

const JSON_HINTS = { array: "JSON array", object: "JSON object" } as const;

// JSON, and text that already holds a line break, is written over several lines; any other text
// field is one line.
const takesLines = (field: FormField, text: string) => Boolean(field.structured) || text.includes("\n");
const LINES_ROWS = 3;

// Enter runs the tool from a one-line field (Shift+Enter breaks the line); Ctrl+Enter (⌘+Enter)
// runs it from any field.
function runOnEnter(event: KeyboardEvent<HTMLTextAreaElement>, lines: boolean): void {
  if (event.key !== "Enter" || event.nativeEvent.isComposing) return;
  if (!(event.ctrlKey || event.metaKey) && (lines || event.shiftKey)) return;
  event.preventDefault();
  runFromField(event.currentTarget);
}

interface FieldProps {
  field: FormField;
  values: FormValues;
  onChange: (name: string, value: unknown) => void;
  // Why the field's text cannot be sent.
  problem?: string;
}

function JsonHint({ field }: { field: FormField }) {
  if (!field.structured) return null;
  return (
    <span className="min-w-0 text-xs text-muted [overflow-wrap:anywhere]" data-testid="json-hint">
      Takes a {JSON_HINTS[field.structured]}
      {field.shape && <>: <code className="font-mono">{field.shape}</code></>}
    </span>
  );
}

type Control = HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement;

// Why the field stopped the last call it was sent with, until its value can be sent.
function useStopReason(field: FormField, value: unknown) {
  const box = useRef<HTMLDivElement>(null);
  const [reason, setReason] = useState<string | null>(null);
  // The control is told by the form's check; a value typed since is looked at again.
  const onInvalidCapture = (event: SyntheticEvent) => setReason(stopReason(field, event.target as Control));
  useEffect(() => {
    if (reason === null) return;
    const control = box.current?.querySelector<Control>("input, select, textarea");
    if (control) setReason(stopReason(field, control));
    // Only a new value is looked at, not a new reason.
  }, [field, value]);
  return { box, reason, onInvalidCapture };
}

function FieldView({ field, values, onChange, problem }: FieldProps) {
  const id = useId();
  // A problem shows once the user has left the field or tried to send it.
  const [problemShown, setProblemShown] = useState(false);
  const stop = useStopReason(field, values[field.name]);
  const stopped = stop.reason !== null ? { "aria-invalid": true, "aria-describedby": `${id}-stopped` } : {};
  const description = field.description && <CollapsibleText text={field.description} fileName={`${field.name}-description.txt`} className="text-xs text-muted" />;
  const label = (
    <label htmlFor={id} className="whitespace-pre-wrap text-xs font-medium text-foreground/80 [overflow-wrap:anywhere]">
      {visibleNameNodes(field.label)}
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

  const shown = shownValue(field, values);
  const lines = field.kind === "text" && takesLines(field, shown);
  return (
    <div ref={stop.box} className="flex flex-col gap-1" onInvalidCapture={stop.onInvalidCapture} data-field>
      <div className="flex flex-wrap items-baseline gap-x-2">
        {label}<JsonHint field={field} />
        {lines && <span className="text-xs text-muted" data-testid="lines-hint">Several lines · Ctrl+Enter runs the tool</span>}
        {!lines && field.kind !== "select" && <span className="text-xs text-muted" data-testid="enter-hint">Enter runs the tool</span>}
      </div>
      {field.kind === "select" && field.options!.length > LONG_CHOICE ? (
        <SearchablePicker id={id} name={field.name} required={field.required} value={shownValue(field, values)} options={field.options!}
          emptyChoice={field.emptyChoice!} onChange={(value) => onChange(field.name, value)} />
      ) : field.kind === "select" ? (
        <select id={id} name={field.name} required={field.required} className={INPUT} value={shownValue(field, values)} onChange={(e) => onChange(field.name, e.target.value)} {...stopped}>
          <option value="">{field.emptyChoice}</option>
          {field.options!.map((option) => <option key={option} value={option}>{option}</option>)}
        </select>
      ) : field.kind === "number" ? (
        <input
          id={id}
          name={field.name}
          type="number"
          required={field.required}
          placeholder={field.hint}
          min={field.minimum}
          max={field.maximum}
          step={field.integer ? undefined : "any"}
          className={INPUT}
          value={shownValue(field, values)}
          onChange={(e) => onChange(field.name, typedValue(field, e.target.value))}
          onKeyDown={submitOnEnter}
          {...stopped}
        />
      ) : (
        <GrowingTextArea
          id={id}
          name={field.name}
          required={field.required}
          placeholder={field.hint ?? (field.structured ? JSON_HINTS[field.structured] : undefined)}
          maxRows={MAX_ROWS}
          rows={lines ? Math.max(LINES_ROWS, rowsFor(shown)) : rowsFor(shown)}
          aria-multiline={lines}
          enterKeyHint={lines ? "enter" : "go"}
          className={TEXT_AREA}
          value={shown}
          onKeyDown={(e) => runOnEnter(e, lines)}
          customValidity={problem}
          {...stopped}
          aria-describedby={problem && problemShown ? `${id}-problem` : stopped["aria-describedby"]}
          onBlur={() => setProblemShown(true)}
          onInvalid={() => setProblemShown(true)}
          onChange={(e) => onChange(field.name, typedValue(field, e.target.value))}
        />
      )}
      {problem && problemShown && <p id={`${id}-problem`} className="text-xs text-red-500 [overflow-wrap:anywhere]" data-testid="json-problem" data-field-says>{problem}</p>}
      {stop.reason !== null && <p id={`${id}-stopped`} className="text-xs text-red-500" data-testid="field-stopped" data-field-says>{stop.reason}</p>}
      {description}
    </div>
  );
}

// A field draws again only when its own value or problem changes, not at every keystroke elsewhere.
const Field = memo(FieldView, (before, after) =>
  before.field === after.field && before.onChange === after.onChange && before.problem === after.problem
  && before.values[before.field.name] === after.values[after.field.name]);

interface BlockProps {
  fields: FormField[];
  values: FormValues;
  problems: Record<string, string>;
  onChange: (name: string, value: unknown) => void;
}

const sameInBlock = (before: BlockProps, after: BlockProps) =>
  before.fields === after.fields && before.onChange === after.onChange
  && before.fields.every(({ name }) => before.values[name] === after.values[name] && before.problems[name] === after.problems[name]);

// The fields of one mounting step, in a box of their own: a keystroke draws its block again and
// lays out its block's fields, not every field of the form; a later block out of view is neither
// laid out nor drawn (its height is the last it had, else about a step of fields) until it comes
// into view. The first block, where the form opens, is always laid out: a block the web view skips
// before it has a height of its own takes the stand-in height, and the Execute button below would
// move between the press and the release of a click (which then runs nothing).
const FieldBlock = memo(function FieldBlock({ fields, values, problems, onChange, first }: BlockProps & { first: boolean }) {
  return (
    <div className={first ? "flex flex-col gap-4" : "flex flex-col gap-4 [content-visibility:auto] [contain-intrinsic-size:auto_none_auto_16000px]"}>
      {fields.map((field) => <Field key={field.name} field={field} values={values} onChange={onChange} problem={problems[field.name]} />)}
    </div>
  );
}, sameInBlock);

// The fields by mounting step: the first few, then a step's worth each.
function blocksOf(fields: FormField[]): FormField[][] {
  const blocks = [fields.slice(0, FIRST_FIELDS)];
  for (let start = FIRST_FIELDS; start < fields.length; start += FIELDS_PER_STEP) blocks.push(fields.slice(start, start + FIELDS_PER_STEP));
  return blocks;
}

// How many of `total` fields are mounted: the first few at once, then a step at a time.
function useMountedCount(total: number): number {
  const [count, setCount] = useState(() => Math.min(total, FIRST_FIELDS));
  useEffect(() => {
    if (count >= total) return;
    const step = setTimeout(() => setCount((n) => Math.min(total, n + FIELDS_PER_STEP)), 0);
    return () => clearTimeout(step);
  }, [count, total]);
  return Math.min(count, total);
}

// A form of this many fields or more has the collector take it back when it goes.
const LARGE_FORM = 1000;

// The fields of a form; a field whose text cannot be sent says why and holds the form back.
export function ToolFormFields({ fields, values, onChange }: { fields: FormField[]; values: FormValues; onChange: (name: string, value: unknown) => void }) {
  const mounted = useMountedCount(fields.length);
  const blocks = useMemo(() => blocksOf(fields), [fields]);
  const holder = useRef<HTMLDivElement>(null);
  useRefitOnWidth(holder, fields.length > 0);
  useCollectedWhenGone(holder, fields.length >= LARGE_FORM);
  const { problems } = useMemo(() => readForm(fields, values), [fields, values]);
  if (fields.length === 0) return <p className="text-sm text-muted">No arguments required for this tool</p>;
  // A step mounts whole blocks: the first holds the first fields, each later one a step.
  const shown = mounted <= FIRST_FIELDS ? 1 : 1 + Math.ceil((mounted - FIRST_FIELDS) / FIELDS_PER_STEP);
  return (
    <div ref={holder} className="flex flex-col gap-4" data-testid="form-fields" data-mounted={mounted} data-total={fields.length}>
      {blocks.slice(0, shown).map((block, index) => (
        <FieldBlock key={block[0].name} fields={block} values={values} problems={problems} onChange={onChange} first={index === 0} />
      ))}
    </div>
  );
}
