import { APP_PROTOCOL, SHELL_GLOBAL } from "./shell-identity";

// The script interface the desktop shell puts on the page.
export interface ShellInterface {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
  // The size of an answer `invoke` gave, as the backend wrote it (UTF-8 bytes, UTF-16 characters).
  answerSize?(answer: unknown): { bytes: number; characters: number } | undefined;
}

declare global {
  interface Window {
    [SHELL_GLOBAL]?: ShellInterface;
  }
}

export const BRIDGE_TAG = "[Desktop Bridge]";
export const EVENTS_TAG = "[Desktop Events]";

// True inside the desktop window. Cheap and synchronous.
export function isDesktopShell(): boolean {
  if (typeof window === "undefined") return false;
  return Boolean(window[SHELL_GLOBAL]) || window.location.protocol === APP_PROTOCOL;
}

let cached: ShellInterface | null = null;

// The shell's interface, looked up once and reused.
function shellInterface(): ShellInterface {
  if (cached && window[SHELL_GLOBAL] === cached) return cached;
  const shell = window[SHELL_GLOBAL];
  if (!shell) throw new Error("The desktop shell's script interface is not available");
  cached = shell;
  return shell;
}

// The text of a rejection, whatever shape the shell or a caller gave it.
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  if (error && typeof error === "object" && typeof (error as { message?: unknown }).message === "string") {
    return (error as { message: string }).message;
  }
  return String(error);
}

// Calls a backend command (or a permitted shell operation, "plugin:<service>|<operation>").
// Rejects with an Error whose message is the backend's error text.
export async function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  if (!isDesktopShell()) {
    throw new Error(`Cannot call "${command}": not running in the desktop shell`);
  }
  try {
    return (await shellInterface().invoke(command, args)) as T;
  } catch (error) {
    throw new Error(errorText(error));
  }
}

// The size of an answer of `invoke` as the backend wrote it, when the shell notes it.
export function answerSize(answer: unknown): { bytes: number; characters: number } | undefined {
  if (!isDesktopShell()) return undefined;
  return window[SHELL_GLOBAL]?.answerSize?.(answer);
}

const noop = () => {};

// Subscribes to a backend event, whatever window or the application it was sent to. Never throws;
// the returned function ends the subscription.
export async function listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<() => void> {
  if (!isDesktopShell()) {
    console.log(EVENTS_TAG, `Not in the desktop shell, skipping listener for "${event}"`);
    return noop;
  }
  try {
    const unlisten = await shellInterface().listen(event, (payload) => {
      console.log(EVENTS_TAG, `Received "${event}"`);
      handler(payload as T);
    });
    console.log(EVENTS_TAG, `Listening for "${event}"`);
    return () => {
      try {
        unlisten();
      } catch (error) {
        console.error(EVENTS_TAG, `Failed to stop listening for "${event}":`, errorText(error));
      }
    };
  } catch (error) {
    console.error(EVENTS_TAG, `Failed to listen for "${event}":`, errorText(error));
    return noop;
  }
}
