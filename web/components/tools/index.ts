export { ToolsPage } from "./tools-page";
export { formFields, toolArguments, typedValue, shownValue } from "./tool-form";
export type { FormField, FormValues } from "./tool-form";
export { previewData, customWidth, previewWidth, DEVICE_WIDTHS } from "./preview-data";
export { leftPanePercent } from "./pane-divider";
export { returnedToken } from "./tool-call";
export type { ListedTool } from "./tool-call";
