"use client";
import { useCallback, useRef, type FormEvent, type KeyboardEvent, type ReactNode, type RefObject } from "react";
import { eachInSlices } from "@/lib/frame-steps";

// A tool's form whose fields stand beside its <form> element, not inside it. The web view finds a
// control's place among its form's controls by walking the form's whole tree, so each field added
// inside a form costs as much as all the fields before it (a form of 5,000 fields took seconds a
// step). Fields that belong to no form cost the same at any count; the form checks them itself
// before it is sent, as it would its own: each field that cannot be sent says why.

type Control = HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement;

// The nearest box that scrolls the element up and down.
function scrollerOf(element: Element): Element {
  for (let box = element.parentElement; box; box = box.parentElement) {
    const { overflowY } = getComputedStyle(box);
    if ((overflowY === "auto" || overflowY === "scroll") && box.scrollHeight > box.clientHeight) return box;
  }
  return document.scrollingElement ?? document.documentElement;
}

const VIEW_MARGIN_PX = 8;

// Scrolls a field so that its label, its control and what it says beside it are in view, inside
// its scrolling box and the window: the label first where not all of it fits.
export function bringFieldIntoView(control: Element): void {
  const field = control.closest("[data-field]") ?? control;
  const scroller = scrollerOf(field);
  const box = scroller === document.scrollingElement ? { top: 0, bottom: innerHeight } : scroller.getBoundingClientRect();
  const viewTop = Math.max(0, box.top) + VIEW_MARGIN_PX;
  const viewBottom = Math.min(innerHeight, box.bottom) - VIEW_MARGIN_PX;
  const top = (field.querySelector("label") ?? field).getBoundingClientRect().top;
  const said = field.querySelectorAll("[data-field-says]");
  const bottom = (said.length > 0 ? said[said.length - 1] : control).getBoundingClientRect().bottom;
  let by = bottom > viewBottom ? bottom - viewBottom : 0;
  if (top - by < viewTop) by = top - viewTop;
  if (by !== 0) scroller.scrollTop += by;
}

// Whether every field under `root` can be sent; else each that cannot is told so (its "invalid"
// event, on which the field says why beside it) and the first takes the focus, brought into view
// once it says why. The web view's own bubble is not asked for: it is not drawn everywhere. The
// fields after the first are told a slice of the page's time at a time: 2,000 empty required
// fields told at once held the page for a second.
export function reportFieldsValidity(root: Element | null): boolean {
  if (!root) return true;
  const stopped: Control[] = [];
  for (const control of root.querySelectorAll<Control>("input, select, textarea")) {
    if (control.willValidate && !control.validity.valid) stopped.push(control);
  }
  if (stopped.length === 0) return true;
  const [first, ...rest] = stopped;
  first.checkValidity();
  first.focus({ preventScroll: true });
  requestAnimationFrame(() => bringFieldIntoView(first));
  void eachInSlices(rest, (control) => control.checkValidity());
  return false;
}

// Runs the tool from one of its fields as its Execute button would (the fields' check first);
// nothing while the button cannot be pressed, or where the form has none.
export function runFromField(field: HTMLInputElement | HTMLTextAreaElement): void {
  const form = field.form ?? field.closest("[data-fields-form]")?.querySelector<HTMLFormElement>(":scope > form");
  const execute = form?.querySelector<HTMLButtonElement>('button[type="submit"]:not([disabled])');
  if (execute) form!.requestSubmit(execute);
}

// Enter in a one-line field sends the form, as it does in a field inside one.
export function submitOnEnter(event: KeyboardEvent<HTMLInputElement>): void {
  if (event.key !== "Enter" || event.nativeEvent.isComposing) return;
  event.preventDefault();
  runFromField(event.currentTarget);
}

export interface FieldsFormProps {
  // The element that holds fields and form (from `useFieldsForm`).
  root: RefObject<HTMLDivElement | null>;
  // The fields, which belong to no form.
  fields: ReactNode;
  // What the <form> holds: its buttons, and what is shown with them.
  children: ReactNode;
  onSubmit: (event: FormEvent) => void;
  className?: string;
  "data-testid"?: string;
}

// The holder of a `FieldsForm`, and the check of its fields (for a button that sends without it).
export function useFieldsForm() {
  const root = useRef<HTMLDivElement>(null);
  const fieldsValid = useCallback(() => reportFieldsValidity(root.current), []);
  return { root, fieldsValid };
}

export function FieldsForm({ root, fields, children, onSubmit, className, ...rest }: FieldsFormProps) {
  // A submission the user makes (a submit button, Enter in a field) first checks the fields; the
  // send itself is `onSubmit` of the whole, where the form's submit event arrives.
  const checkFields = (event: FormEvent) => {
    if (reportFieldsValidity(root.current)) return;
    event.preventDefault();
    event.stopPropagation();
  };
  return (
    <div ref={root} className={className} data-fields-form onSubmit={onSubmit} data-testid={rest["data-testid"]}>
      {fields}
      <form onSubmit={checkFields} className="contents">{children}</form>
    </div>
  );
}
