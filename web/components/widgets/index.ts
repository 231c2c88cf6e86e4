export { getToolOutputTemplate, getToolTaskSupport, toolHasWidget } from "./tool-metadata";
export type { ToolTaskSupport } from "./tool-metadata";
