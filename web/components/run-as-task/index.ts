export { RunAsTaskButton } from "./run-as-task-button";
export type { RunAsTaskButtonProps } from "./run-as-task-button";
export { useTaskLauncher, TASK_TTL_MS, ERROR_SHOWN_MS } from "./task-launcher";
export type { LaunchState, TaskLaunch } from "./task-launcher";
