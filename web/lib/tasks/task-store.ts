import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";
import { redactSecrets } from "@/lib/redaction";
import { isRecord } from "@/lib/is-record";

// Tasks started as MCP tasks, per project, kept across restarts of the interface.

export interface TaskRecord {
  taskId: string;
  toolName: string;
  toolArguments: Record<string, unknown>;
  status: string;
  pollInterval?: number;
  createdAt: string;
  projectPath?: string;
  projectName?: string;
  fromChat?: boolean;
  chatTabId?: string;
  statusMessage?: string;
  lastUpdatedAt?: string;
  result?: unknown;
}

export type TasksByProject = Record<string, Record<string, TaskRecord>>;

export interface TaskStore {
  tasksByProject: TasksByProject;
  addTask: (task: TaskRecord) => void;
  updateTask: (taskId: string, projectPath: string | undefined, fields: Partial<TaskRecord>) => void;
  removeTask: (taskId: string, projectPath?: string) => void;
  removeProjectTasks: (projectPath?: string) => void;
  getProjectTasks: (projectPath?: string) => TaskRecord[];
  getTask: (taskId: string, projectPath?: string) => TaskRecord | undefined;
  getAllTasks: () => TaskRecord[];
}

export const TASKS_STORAGE_NAME = "marrowdesk-tasks";
export const GLOBAL_TASKS_KEY = "_global";

export const projectKeyOf = (projectPath?: string | null) => projectPath || GLOBAL_TASKS_KEY;

const createdTime = (task: TaskRecord) => {
  const time = Date.parse(task.createdAt);
  return Number.isNaN(time) ? 0 : time;
};

const newestFirst = (tasks: TaskRecord[]) => tasks.sort((a, b) => createdTime(b) - createdTime(a));

// The stored records that have the shape of a record; anything else is left out rather than
// breaking the store.
function usableRecords(stored: unknown): TasksByProject {
  const usable: TasksByProject = {};
  if (!isRecord(stored)) return usable;
  for (const [key, tasks] of Object.entries(stored)) {
    if (!isRecord(tasks)) continue;
    const kept = Object.entries(tasks).filter(([id, task]) => isRecord(task) && task.taskId === id);
    if (kept.length > 0) usable[key] = Object.fromEntries(kept) as Record<string, TaskRecord>;
  }
  return usable;
}

// The stored form of the records: arguments, results and status texts without their credentials.
// Memory keeps them whole. Only the records are redacted: the keys are project paths and task ids.
function savedRecords(tasksByProject: TasksByProject): TasksByProject {
  const saved: TasksByProject = {};
  for (const [key, tasks] of Object.entries(tasksByProject)) {
    saved[key] = Object.fromEntries(Object.entries(tasks).map(([id, task]) => [id, redactSecrets(task)]));
  }
  return saved;
}

export const useTaskStore = create<TaskStore>()(
  persist(
    (set, get) => {
      const setProject = (key: string, tasks: Record<string, TaskRecord> | undefined) => {
        const tasksByProject = { ...get().tasksByProject };
        if (tasks && Object.keys(tasks).length > 0) tasksByProject[key] = tasks;
        else delete tasksByProject[key];
        set({ tasksByProject });
      };

      return {
        tasksByProject: {},

        addTask: (task) => {
          const key = projectKeyOf(task.projectPath);
          setProject(key, { ...get().tasksByProject[key], [task.taskId]: task });
        },

        updateTask: (taskId, projectPath, fields) => {
          const key = projectKeyOf(projectPath);
          const tasks = get().tasksByProject[key];
          const task = tasks?.[taskId];
          if (!task) return;
          setProject(key, { ...tasks, [taskId]: { ...task, ...fields, taskId } });
        },

        removeTask: (taskId, projectPath) => {
          const key = projectKeyOf(projectPath);
          const tasks = get().tasksByProject[key];
          if (!tasks?.[taskId]) return;
          const { [taskId]: _removed, ...rest } = tasks;
          setProject(key, rest);
        },

        removeProjectTasks: (projectPath) => setProject(projectKeyOf(projectPath), undefined),

        getProjectTasks: (projectPath) => newestFirst(Object.values(get().tasksByProject[projectKeyOf(projectPath)] ?? {})),

        getTask: (taskId, projectPath) => get().tasksByProject[projectKeyOf(projectPath)]?.[taskId],

        getAllTasks: () => newestFirst(Object.values(get().tasksByProject).flatMap((tasks) => Object.values(tasks))),
      };
    },
    {
      name: TASKS_STORAGE_NAME,
      storage: createJSONStorage(() => localStorage),
      partialize: (state) => ({ tasksByProject: savedRecords(state.tasksByProject) }),
      merge: (stored, current) => ({ ...current, tasksByProject: usableRecords((stored as { tasksByProject?: unknown } | null)?.tasksByProject) }),
    },
  ),
);
