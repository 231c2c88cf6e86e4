"use client";
import { WidgetErrorBoundary } from "@/components/shared";
import { WidgetRenderer } from "@/components/widgets";
import type { ChatTool } from "@/lib/gateway";

// A tool call's widget, at least 100 pixels high; a widget that fails takes only itself down.
export function ToolCallWidget({ uri, data, tool }: { uri: string; data: unknown; tool: ChatTool | undefined }) {
  return (
    <WidgetErrorBoundary>
      <div className="min-h-[100px]">
        <WidgetRenderer uri={uri} data={data} widgetsPort={tool?.widgetsPort} projectPath={tool?.projectPath} />
      </div>
    </WidgetErrorBoundary>
  );
}
