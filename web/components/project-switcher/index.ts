export { ProjectSwitcher } from "./project-switcher";
export type { ProjectSwitcherProps } from "./project-switcher";
