import { classNames } from "@/components/ui";
import { PROJECT_TEMPLATES, type TemplateId } from "@/lib/generate";

export function TemplatePicker({ value, onChange }: { value: TemplateId; onChange: (id: TemplateId) => void }) {
  return (
    <div className="grid grid-cols-3 gap-2" role="group" aria-label="Project Template">
      {PROJECT_TEMPLATES.map((template) => (
        <button
          key={template.id}
          type="button"
          aria-pressed={template.id === value}
          onClick={() => onChange(template.id)}
          className={classNames(
            "flex flex-col gap-1 rounded-lg border p-3 text-left",
            template.id === value ? "border-accent bg-accent/10" : "border-foreground/10 hover:bg-foreground/5",
          )}
        >
          <span className="text-sm font-medium">{template.name}</span>
          <span className="text-xs text-muted">{template.description}</span>
        </button>
      ))}
    </div>
  );
}
