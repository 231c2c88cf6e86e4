import { vi } from "vitest";
import type { ShellInterface } from "@/lib/bridge";

export type Answers = Record<string, (args: Record<string, unknown>) => unknown>;

// An answer's JSON text, when it has one (a test may answer with what JSON cannot write).
function jsonOf(value: unknown): string | undefined {
  try {
    return JSON.stringify(value);
  } catch {
    return undefined;
  }
}

// A stand-in for the global the shell injects: answers commands from a table (an answer may be a
// promise), rejects others with the backend's text, records every call and delivers events to
// every subscriber.
export function installShell(answers: Answers) {
  const subscribers = new Map<string, Set<(payload: unknown) => void>>();
  const calls: Array<[string, Record<string, unknown>]> = [];
  // Each answer's size as JSON, as the shell notes it.
  const sizes = new WeakMap<object, { bytes: number; characters: number }>();
  const noteSize = (value: unknown) => {
    const text = value !== null && typeof value === "object" ? jsonOf(value) : undefined;
    if (text !== undefined) sizes.set(value as object, { bytes: new TextEncoder().encode(text).length, characters: text.length });
  };
  const shell: ShellInterface = {
    invoke: vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
      calls.push([command, args]);
      const answer = answers[command];
      if (!answer) throw `Command ${command} not found`;
      // The answer is handed back as it came, so that calls settle in the order they always did.
      const value = answer(args);
      if (value instanceof Promise) value.then(noteSize, () => {});
      else noteSize(value);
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
