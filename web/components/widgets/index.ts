export { WidgetRenderer } from "./widget-renderer";
export type { WidgetRendererProps } from "./widget-renderer";
export { composeWidgetDocument, unwrapWidgetOutput, WIDGET_DOCUMENT_POLICY } from "./widget-document";
export { chooseFrameSource, devServerWidgetPath, frameSandbox } from "./frame-source";
export { widgetHeight, MIN_WIDGET_HEIGHT, MAX_WIDGET_HEIGHT } from "./widget-height";
