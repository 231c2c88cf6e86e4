import { installShell, type Answers } from "../support/fake-shell";

// The backend of a framework project as the fake shell plays it: environment, validation, widget
// server, stdio connections that answer "initialize", and the watcher commands.

export interface FakeProjectOptions {
  hasWidgets?: boolean;
  // The reply to "initialize"; the default is a result.
  initialize?: (id: unknown) => unknown;
  // Holds back the answer of the n-th spawn until the promise settles.
  spawnGate?: (n: number) => Promise<void> | undefined;
  answers?: Answers;
}

export function installProjectBackend(options: FakeProjectOptions = {}) {
  let next = 0;
  const open = new Set<string>();
  const initializeTimes: number[] = [];
  const answers: Answers = {
    load_project_env: () => ({ FIXTURE_GREETING: "hello" }),
    validate_project: () => ({ is_valid: true, has_widgets: options.hasWidgets ?? true, project_name: "demo" }),
    widgets_start_server: ({ projectPath }) => ({ pid: 4242, port: 3001, project_path: projectPath }),
    widgets_stop_server: () => null,
    mcp_connect_stdio: async () => {
      const n = ++next;
      await options.spawnGate?.(n);
      const id = `conn-${n}`;
      open.add(id);
      return id;
    },
    mcp_disconnect: ({ connectionId }) => (open.delete(connectionId as string), null),
    mcp_send_message: ({ connectionId, method, id }) => {
      if (!open.has(connectionId as string)) throw `Connection not found: ${connectionId}`;
      if (method !== "initialize") return { jsonrpc: "2.0", id, result: {} };
      initializeTimes.push(Date.now());
      return options.initialize?.(id) ?? { jsonrpc: "2.0", id, result: { serverInfo: { name: "demo" } } };
    },
    start_file_watcher: () => null,
    stop_file_watcher: () => null,
    ...options.answers,
  };
  // Each command with the (possibly fake) clock's time of its call.
  const times: Array<[string, number]> = [];
  const stamped: Answers = Object.fromEntries(Object.entries(answers).map(([command, answer]) =>
    [command, (args: Record<string, unknown>) => (times.push([command, Date.now()]), answer(args))]));
  const shell = installShell(stamped);
  const commands = (name: string) => shell.calls.filter(([command]) => command === name).map(([, args]) => args);
  const timesOf = (name: string) => times.filter(([command]) => command === name).map(([, time]) => time);
  return { ...shell, open, initializeTimes, commands, timesOf };
}
