import type { ReactNode } from "react";

// A titled block of a wizard's form.
export function Section({ title, text, children }: { title: string; text?: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-2">
      <div>
        <h3 className="text-sm font-semibold">{title}</h3>
        {text && <p className="text-xs text-muted">{text}</p>}
      </div>
      {children}
    </section>
  );
}

// A field label with the red mark of a required value.
export function RequiredLabel({ text }: { text: string }) {
  return (
    <>
      {text} <span className="text-red-500">*</span>
    </>
  );
}
