export { DeploymentManager } from "./deployment-manager";
export type { DeploymentManagerProps } from "./deployment-manager";
export { DeploymentEntry } from "./deployment-entry";
