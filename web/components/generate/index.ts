export { GenerateMcpAppDialog } from "./generate-app-dialog";
export type { GenerateAppDialogProps } from "./generate-app-dialog";
export { CreateProjectWizard } from "./create-project-wizard";
export type { CreateProjectWizardProps } from "./create-project-wizard";
export { GenerateWizard } from "./generate-wizard";
export type { GenerateWizardProps } from "./generate-wizard";
