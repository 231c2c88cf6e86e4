import { cleanup } from "@testing-library/react";
import { afterEach, beforeEach, vi } from "vitest";
import { api } from "@/lib/api";
import { installShell, type Answers } from "./fake-shell";

// A method's handler: its value is the result; a thrown text becomes the reply's error.
export type Handler = (params: Record<string, unknown>) => unknown;
export type ServerTable = Record<string, Record<string, Handler>>;

// HTTP MCP servers in the fake shell, one per project key, answering from `servers`; the page's
// `api` is connected to each (the last one active). `sent` records every request.
export async function connectServers(servers: ServerTable, extra: Answers = {}) {
  const sent: Array<{ key: string; method: string; params: Record<string, unknown> }> = [];
  const shell = installShell({
    mcp_connect_http: ({ url }) => ({ connectionId: `http_${url}`, transport: "streamable", result: {} }),
    mcp_http_disconnect: () => null,
    mcp_http_send: async ({ connectionId, method, params }) => {
      const key = (connectionId as string).slice("http_".length);
      sent.push({ key, method: method as string, params: (params ?? {}) as Record<string, unknown> });
      const handler = servers[key]?.[method as string];
      if (!handler) return { jsonrpc: "2.0", result: {} };
      try {
        return { jsonrpc: "2.0", result: await handler((params ?? {}) as Record<string, unknown>) };
      } catch (error) {
        return { jsonrpc: "2.0", error: { code: -32603, message: String(error) } };
      }
    },
    ...extra,
  });
  for (const key of Object.keys(servers)) await api.connectToHttpServer(key, key, undefined, key);
  return { ...shell, sent };
}

export const disconnectServers = () => api.disconnectAll();

// Fake timers, quiet consoles, and the servers, the shell and the page gone after each test.
export function withServerPages(reset: () => void = () => {}) {
  beforeEach(() => {
    vi.useFakeTimers();
    for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
    reset();
  });
  afterEach(async () => {
    cleanup();
    await disconnectServers();
    delete window.__MARROWDESK__;
    vi.useRealTimers();
  });
}
