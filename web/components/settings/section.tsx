import type { ReactNode } from "react";

// One titled card of the settings page.
export function Section({ title, subtitle, children }: { title: string; subtitle: string; children: ReactNode }) {
  return (
    <section aria-label={title} className="rounded-lg border border-foreground/10 p-4">
      <h2 className="text-sm font-semibold">{title}</h2>
      <p className="mb-3 text-xs text-muted">{subtitle}</p>
      {children}
    </section>
  );
}

// One setting: its title and hint (after the mark image `logo`, when given) and its control.
export function Row({ title, hint, logo, children }: { title: string; hint: string; logo?: string; children: ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-4 py-2">
      <div className="flex items-center gap-3">
        {logo && <img src={logo} alt="" className="h-8 w-8 shrink-0 rounded" />}
        <div>
          <p className="text-sm">{title}</p>
          <p className="text-xs text-muted">{hint}</p>
        </div>
      </div>
      {children}
    </div>
  );
}
