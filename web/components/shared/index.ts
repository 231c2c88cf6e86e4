export { WidgetErrorBoundary } from "./widget-error-boundary";
