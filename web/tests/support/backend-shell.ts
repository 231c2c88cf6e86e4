import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { existsSync } from "node:fs";
import path from "node:path";
import { createInterface } from "node:readline";
import type { ShellInterface } from "@/lib/bridge";

// A shell stand-in that forwards `invoke` and `listen` to the real command table: the windowless
// backend program (tests/support/windowless_backend.cpp) speaking JSON lines. Commands reject with
// the backend's own error texts; emitted events reach every subscriber.

export const SOURCE_DIR = path.resolve(__dirname, "../../..");

function backendProgram(): string {
  const program = process.env.MARROWDESK_WINDOWLESS_BACKEND ?? path.join(SOURCE_DIR, "build/md_windowless_backend");
  if (!existsSync(program)) {
    throw new Error(`The windowless backend ${program} is missing: build it with scripts/build`);
  }
  return program;
}

type Pending = { resolve: (value: unknown) => void; reject: (reason: unknown) => void };

export interface BackendShell {
  shell: ShellInterface;
  events: Array<{ event: string; payload: unknown }>;
  stderr: () => string;
  stop: () => Promise<void>;
}

// Starts the program (with extra environment, e.g. MARROWDESK_ settings) and installs the stand-in
// as the page's shell global.
export function installBackendShell(env: Record<string, string> = {}): BackendShell {
  const child: ChildProcessWithoutNullStreams = spawn(backendProgram(), [], {
    env: { ...process.env, ...env },
    stdio: ["pipe", "pipe", "pipe"],
  });
  const pending = new Map<number, Pending>();
  const subscribers = new Map<string, Set<(payload: unknown) => void>>();
  const events: BackendShell["events"] = [];
  let nextId = 1;
  let errors = "";
  let exited = false;
  const exit = new Promise<void>((resolve) => child.on("exit", () => ((exited = true), resolve())));

  child.stderr.on("data", (chunk) => (errors += chunk.toString()));
  createInterface({ input: child.stdout }).on("line", (line) => {
    let message;
    try {
      message = JSON.parse(line);
    } catch {
      errors += `unreadable line: ${line}\n`;
      return;
    }
    if (typeof message.event === "string") {
      events.push({ event: message.event, payload: message.payload });
      subscribers.get(message.event)?.forEach((handler) => handler(message.payload));
      return;
    }
    const call = pending.get(message.id);
    if (!call) return;
    pending.delete(message.id);
    if (message.ok) call.resolve(message.result);
    else call.reject(message.error);
  });
  child.on("exit", (code) => {
    for (const call of pending.values()) call.reject(`The windowless backend ended (${code})`);
    pending.clear();
  });

  const shell: ShellInterface = {
    invoke: (command, args = {}) =>
      new Promise((resolve, reject) => {
        if (exited) return reject("The windowless backend has ended");
        const id = nextId++;
        pending.set(id, { resolve, reject });
        child.stdin.write(`${JSON.stringify({ id, command, args })}\n`);
      }),
    listen: async (event, handler) => {
      if (!subscribers.has(event)) subscribers.set(event, new Set());
      subscribers.get(event)!.add(handler);
      return () => subscribers.get(event)?.delete(handler);
    },
  };
  window.__MARROWDESK__ = shell;

  return {
    shell,
    events,
    stderr: () => errors,
    stop: async () => {
      if (window.__MARROWDESK__ === shell) delete window.__MARROWDESK__;
      child.stdin.end();
      await exit;
    },
  };
}
