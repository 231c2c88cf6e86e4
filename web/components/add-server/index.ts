export { AddServerDialog } from "./add-server-dialog";
export type { AddServerDialogProps } from "./add-server-dialog";
