export { OpsFlowPanel } from "./ops-flow-panel";
export { OpsFlowCanvas } from "./ops-flow-canvas";
export type { CanvasVariant } from "./ops-flow-canvas";
