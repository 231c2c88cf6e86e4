"use client";
import { WidgetErrorBoundary } from "@/components/shared";
import { ClippedText, classNames } from "@/components/ui";
import { WidgetRenderer } from "@/components/widgets";
import type { WidgetEntry } from "./resource-rules";

interface WidgetPreviewProps {
  widget: WidgetEntry;
  chosen: number;
  onChoose: (index: number) => void;
}

// A widget example: its cases to choose from and the chosen one shown by the widget host.
export function WidgetPreview({ widget, chosen, onChoose }: WidgetPreviewProps) {
  const examples = Array.isArray(widget.examples) ? widget.examples : [];
  const example = examples[chosen] ?? examples[0];
  return (
    <div className="space-y-4 p-6" data-testid="widget-preview">
      <div>
        <ClippedText as="p" text={widget.name} className="font-semibold" />
        {widget.description && <p className="text-sm text-muted">{widget.description}</p>}
      </div>
      {examples.length > 1 && (
        <div className="space-y-2">
          <p className="text-xs font-semibold uppercase text-muted">Select Preview Case</p>
          <div className="flex flex-wrap gap-2">
            {examples.map((ex, index) => (
              <button
                key={index}
                type="button"
                aria-pressed={index === chosen}
                title={ex.name}
                onClick={() => onChoose(index)}
                className={classNames("max-w-full truncate rounded-md border px-3 py-1 text-sm", index === chosen ? "border-accent bg-accent/10" : "border-foreground/15")}
              >
                {ex.name}
              </button>
            ))}
          </div>
        </div>
      )}
      <WidgetErrorBoundary key={widget.uri}>
        <WidgetRenderer uri={widget.uri} data={example?.data} widgetsPort={widget.widgetsPort} projectPath={widget.projectId} />
      </WidgetErrorBoundary>
    </div>
  );
}
