import { AUTH_CHOICES, type GenerationFeatures } from "@/lib/generate";

// The optional parts of the generated project. Health checks have no control and stay on.
export function GenerationFeatureChoices({ features, onChange }: {
  features: GenerationFeatures;
  onChange: (features: GenerationFeatures) => void;
}) {
  // A document's own scheme the list does not offer (HTTP basic) is shown and sent as it is.
  const offered = AUTH_CHOICES.some((choice) => choice.value === features.auth);
  const checkboxes: Array<{ label: string; text: string; checked: boolean; set: (on: boolean) => GenerationFeatures }> = [
    { label: "UI Widgets", text: "Generate custom UI components", checked: features.widgets, set: (on) => ({ ...features, widgets: on }) },
    {
      label: "Advanced Errors", text: "Detailed error handling", checked: features.errorHandling === "advanced",
      set: (on) => ({ ...features, errorHandling: on ? "advanced" : "basic" }),
    },
    { label: "Rate Limiting", text: "Limit API call frequency", checked: features.rateLimiting, set: (on) => ({ ...features, rateLimiting: on }) },
    { label: "Response Caching", text: "Cache API responses", checked: features.caching, set: (on) => ({ ...features, caching: on }) },
  ];
  return (
    <section className="flex flex-col gap-3">
      <h3 className="text-sm font-semibold">Features</h3>
      <label className="flex items-center justify-between gap-3 text-sm">
        <span>
          <span className="block font-medium">Authentication</span>
          <span className="block text-xs text-muted">Configure auth for API calls</span>
        </span>
        <select
          aria-label="Authentication"
          value={features.auth}
          onChange={(event) => onChange({ ...features, auth: event.target.value })}
          className="h-9 rounded-md border border-foreground/15 bg-background px-2 text-sm"
        >
          {!offered && <option value={features.auth} hidden>{features.auth}</option>}
          {AUTH_CHOICES.map((choice) => <option key={choice.value} value={choice.value}>{choice.label}</option>)}
        </select>
      </label>
      <div className="grid grid-cols-2 gap-2">
        {checkboxes.map((box) => (
          <label key={box.label} className="flex items-start gap-2 rounded-lg border border-foreground/10 p-2 text-sm">
            <input type="checkbox" className="mt-1" checked={box.checked} onChange={(event) => onChange(box.set(event.target.checked))} />
            <span>
              <span className="block font-medium">{box.label}</span>
              <span className="block text-xs text-muted">{box.text}</span>
            </span>
          </label>
        ))}
      </div>
    </section>
  );
}
