import { vi } from "vitest";
import type { ConnectionApi } from "@/components/project-shell";

// An in-page table of connections behind the connection flow's operations, for the screens'
// tests. `outcome` decides each connect: undefined connects, a text fails with it, a promise
// settles it. `end` plays a connected server that has ended, `refuse` one that refused a request's
// credentials.
export function connectionTable(outcome: (key: string) => string | Promise<void> | undefined = () => undefined) {
  const connected = new Set<string>();
  const endedListeners = new Set<(key: string, message: string) => void>();
  const refusedListeners = new Set<(key: string, message: string) => void>();
  let active: string | null = null;
  const connect = async (key: string) => {
    const result = outcome(key);
    if (typeof result === "string") throw new Error(result);
    await result;
    connected.add(key);
    active = key;
  };
  const api: ConnectionApi = {
    connectToProject: vi.fn((folder: string) => connect(folder)),
    connectToStdioServer: vi.fn((name: string, _c: string, _a: string[], _e?: Record<string, string>, key?: string) => connect(key ?? `stdio://${name}`)),
    connectToHttpServer: vi.fn((name: string, _u: string, _h?: Record<string, string>, key?: string) => connect(key ?? `http://${name}`)),
    disconnectProject: vi.fn(async (key: string) => {
      connected.delete(key);
      if (active === key) active = [...connected][0] ?? null;
    }),
    setActiveProject: vi.fn((key: string) => {
      if (connected.has(key)) active = key;
    }),
    isConnectedTo: vi.fn((key: string) => connected.has(key)),
    getWidgetsPort: vi.fn(() => null),
    onServerEnded: (listener) => {
      endedListeners.add(listener);
      return () => endedListeners.delete(listener);
    },
    onRequestRefused: (listener) => {
      refusedListeners.add(listener);
      return () => refusedListeners.delete(listener);
    },
  };
  const refuse = (key: string, message: string) => refusedListeners.forEach((listener) => listener(key, message));
  const end = (key: string, message: string) => {
    connected.delete(key);
    if (active === key) active = [...connected][0] ?? null;
    endedListeners.forEach((listener) => listener(key, message));
  };
  return { api, connected, active: () => active, end, refuse };
}
