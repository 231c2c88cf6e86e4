"use client";
import { Monitor, Ruler, Smartphone, Tablet, type LucideIcon } from "lucide-react";
import { classNames } from "@/components/ui";
import { WidgetRenderer } from "@/components/widgets";
import { customWidth, previewWidth, type PreviewDevice } from "./preview-data";

const DEVICES: Array<{ device: PreviewDevice; title: string; icon: LucideIcon }> = [
  { device: "mobile", title: "Mobile", icon: Smartphone },
  { device: "tablet", title: "Tablet", icon: Tablet },
  { device: "desktop", title: "Desktop", icon: Monitor },
  { device: "custom", title: "Custom", icon: Ruler },
];

export interface PreviewSize {
  device: PreviewDevice;
  custom: number;
}

// The device buttons of the preview's header, with the width field for "Custom".
export function PreviewControls({ size, onChange }: { size: PreviewSize; onChange: (size: PreviewSize) => void }) {
  return (
    <div className="flex items-center gap-1" data-testid="preview-controls">
      <span className="mr-2 text-xs font-medium text-muted">Widget Preview</span>
      {DEVICES.map(({ device, title, icon: Icon }) => (
        <button key={device} type="button" title={title} aria-label={title} aria-pressed={size.device === device}
          onClick={() => onChange({ ...size, device })}
          className={classNames("rounded p-1.5", size.device === device ? "bg-accent/15 text-accent" : "text-muted hover:bg-foreground/10")}>
          <Icon aria-hidden className="h-4 w-4" />
        </button>
      ))}
      {size.device === "custom" && (
        <label className="ml-1 flex items-center gap-1 text-xs">
          <input type="number" aria-label="Custom width" className="h-7 w-20 rounded border border-foreground/15 bg-background px-2"
            defaultValue={size.custom} onChange={(e) => onChange({ ...size, custom: customWidth(e.target.value) })} />
          px
        </label>
      )}
    </div>
  );
}

export interface WidgetPreviewProps {
  template: string;
  data: unknown;
  size: PreviewSize;
  widgetsPort?: number;
  projectPath?: string;
  dataVersion: number;
}

export function WidgetPreview({ template, data, size, widgetsPort, projectPath, dataVersion }: WidgetPreviewProps) {
  if (data === undefined || data === null) {
    return (
      <div className="flex h-full flex-col items-center justify-center gap-1 p-8 text-center">
        <p className="font-medium">Execute tool to see widget</p>
        <p className="text-sm text-muted">The widget preview will appear here after execution</p>
      </div>
    );
  }
  const width = previewWidth(size.device, size.custom);
  return (
    <div className="flex justify-center overflow-auto p-4">
      <div data-testid="widget-preview" style={width === undefined ? { width: "100%" } : { width, minWidth: size.device === "custom" ? width : undefined }}
        className="shrink-0 rounded-md ring-1 ring-foreground/10">
        <WidgetRenderer uri={template} data={data} widgetsPort={widgetsPort} projectPath={projectPath} dataVersion={dataVersion} />
      </div>
    </div>
  );
}

// In the header of a tool without a widget, whose result then takes the whole width.
export function NoWidgetNote() {
  return (
    <span className="text-xs text-muted" title="This tool doesn't have a widget template. Results will show as JSON." data-testid="no-widget">
      No Widget Available
    </span>
  );
}
