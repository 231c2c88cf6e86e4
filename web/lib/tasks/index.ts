export { useTaskStore, TASKS_STORAGE_NAME, GLOBAL_TASKS_KEY, projectKeyOf } from "./task-store";
export type { TaskRecord, TaskStore, TasksByProject } from "./task-store";
export { isTerminalStatus, getTaskStatusLabel, getTaskStatusColor, getTaskStatusBadgeClasses } from "./task-status";
