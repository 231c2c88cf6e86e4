import { vi } from "vitest";
import type { ShellInterface } from "@/lib/bridge";

export type Answers = Record<string, (args: Record<string, unknown>) => unknown>;

// A stand-in for the global the shell injects: answers commands from a table (an answer may be a
// promise), rejects others with the backend's text, records every call and delivers events to
// every subscriber.
export function installShell(answers: Answers) {
  const subscribers = new Map<string, Set<(payload: unknown) => void>>();
  const calls: Array<[string, Record<string, unknown>]> = [];
  // Each answer's size as JSON, as the shell notes it.
  const sizes = new WeakMap<object, { bytes: number; characters: number }>();
  const shell: ShellInterface = {
    invoke: vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
      calls.push([command, args]);
      const answer = answers[command];
      if (!answer) throw `Command ${command} not found`;
      const value = await answer(args);
      if (value !== null && typeof value === "object") {
        const text = JSON.stringify(value);
        sizes.set(value, { bytes: new TextEncoder().encode(text).length, characters: text.length });
      }
      return value;
    }),
    answerSize: (answer: unknown) => (answer !== null && typeof answer === "object" ? sizes.get(answer) : undefined),
    listen: vi.fn(async (event: string, handler: (payload: unknown) => void) => {
      if (!subscribers.has(event)) subscribers.set(event, new Set());
      subscribers.get(event)!.add(handler);
      return () => subscribers.get(event)!.delete(handler);
    }),
  };
  window.__MARROWDESK__ = shell;
  const emit = (event: string, payload: unknown) => subscribers.get(event)?.forEach((h) => h(payload));
  return { calls, emit };
}

export const fail = (text: string) => () => {
  throw text;
};

// A promise settled from outside.
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

// Keeps the console of the code under test out of the test output (its calls stay recorded).
export function quietConsole(): void {
  for (const method of ["log", "warn", "error"] as const) vi.spyOn(console, method).mockImplementation(() => {});
}
