export { DeploymentManager } from "./deployment-manager";
export type { DeploymentManagerProps } from "./deployment-manager";
