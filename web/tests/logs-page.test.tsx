import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { buildLogView, downloadFileName, type LogFilters, type ServerLogEntry } from "@/components/inspector/logs/log-view";
import { LogsPage } from "@/components/inspector/logs";
import { appendLines, droppedLines, EMPTY_SERVER_LOG, entryBytes } from "@/components/inspector/logs/server-log-bounds";
import { api } from "@/lib/api";
import { keptEntry, useTrafficLogStore, type TrafficEntry, type TrafficRecord } from "@/lib/mcp";
import { installProjectBackend } from "./connection-support/fake-project-backend";
import { deferred, installShell } from "./support/fake-shell";
import { setTabs } from "./support/project-tabs";

const A = "/work/a";
const B = "/work/b";

const serverLine = (message: string, fields: Partial<ServerLogEntry> = {}): ServerLogEntry =>
  ({ timestamp: "2026-01-01T10:00:00.000Z", level: "info", message, ...fields });

const trafficRecord = (fields: Partial<TrafficRecord>): TrafficRecord => ({
  connectionId: "c1", projectName: "a", projectPath: A, transportType: "stdio", requestId: "r1",
  timestamp: "2026-01-01T10:00:00.000Z", direction: "request", method: "tools/list", ...fields,
});
const trafficEntry = (id: string, fields: Partial<TrafficRecord>): TrafficEntry => keptEntry(trafficRecord(fields), id);

const filters = (fields: Partial<LogFilters> = {}): LogFilters => ({ tab: "all", level: "all", direction: "all", project: "all", search: "", ...fields });
const single = (path: string | null) => ({ isAllMode: false, activePath: path });
const allMode = { isAllMode: true, activePath: A };

describe("the merged list", () => {
  const server = [
    serverLine("no project"),
    serverLine("from a", { project_path: A }),
    serverLine("from b", { project_path: B, project_name: "Beta", level: "error" }),
  ];
  const traffic = [
    trafficEntry("t1", { method: "tools/call", params: { name: "count" } }),
    trafficEntry("t2", { method: "tools/call", direction: "response", result: { content: [{ text: "zebra crossing" }] } }),
    trafficEntry("t3", { method: "resources/list", projectPath: B, projectName: "Beta" }),
  ];
  const ids = (f: Partial<LogFilters>, scope: { isAllMode: boolean; activePath: string | null }) =>
    buildLogView(server, traffic, filters(f), scope).map((e) => e.id);

  it.each<[string, Partial<LogFilters>, { isAllMode: boolean; activePath: string | null }, string[]]>([
    ["entries without a project show for every project; another project's are hidden", {}, single(A), ["srv_0", "srv_1", "t1", "t2"]],
    ["for project b the same rule", {}, single(B), ["srv_0", "srv_2", "t3"]],
    ["without an active project everything shows", {}, single(null), ["srv_0", "srv_1", "srv_2", "t1", "t2", "t3"]],
    ["all-projects mode shows everything", {}, allMode, ["srv_0", "srv_1", "srv_2", "t1", "t2", "t3"]],
    ["the project filter keeps only that project's entries", { project: B }, allMode, ["srv_2", "t3"]],
    ["\"Responses\" hides requests and keeps server lines", { direction: "response" }, single(A), ["srv_0", "srv_1", "t2"]],
    ["a level keeps server lines of that level and all traffic", { level: "error" }, single(B), ["srv_2", "t3"]],
    ["the server tab", { tab: "server" }, single(A), ["srv_0", "srv_1"]],
    ["the traffic tab", { tab: "traffic" }, single(A), ["t1", "t2"]],
    ["searching a method", { search: "TOOLS/CALL" }, single(A), ["t1", "t2"]],
    ["searching a word of a result's JSON", { search: "zebra" }, single(A), ["t2"]],
    ["searching a project name", { search: "beta" }, allMode, ["srv_2", "t3"]],
    ["a blank search keeps everything", { search: "   " }, single(A), ["srv_0", "srv_1", "t1", "t2"]],
  ])("%s", (_name, f, scope, expected) => {
    expect(ids(f, scope)).toEqual(expected);
  });

  it("makes each entry's lower-cased search text once: searching again writes and lower-cases no entry", () => {
    const lines = Array.from({ length: 200 }, (_, i) => serverLine(`Line ${i}`));
    const calls = Array.from({ length: 200 }, (_, i) => trafficEntry(`t${i}`, { params: { Text: `Call ${i}` } }));
    const search = (text: string) => buildLogView(lines, calls, filters({ search: text }), single(null)).length;
    expect(search("line 1")).toBe(111);
    const lowered = vi.spyOn(String.prototype, "toLowerCase");
    const written = vi.spyOn(JSON, "stringify");
    try {
      expect(search("LINE 19")).toBe(11);
      expect(search("\"text\":\"call 7")).toBe(11);
      // The needle of each search alone.
      expect(lowered).toHaveBeenCalledTimes(2);
      expect(written).not.toHaveBeenCalled();
    } finally {
      lowered.mockRestore();
      written.mockRestore();
    }
  });

  it("searches a large result in the head it keeps", () => {
    const text = `${"head ".repeat(60_000)}${"x".repeat(1_000_000)} TAIL`;
    const calls = [trafficEntry("big", { direction: "response", result: { content: [{ type: "text", text }] } })];
    const found = (search: string) => buildLogView([], calls, filters({ search }), single(null)).map((e) => e.id);
    expect(found("head head")).toEqual(["big"]);
    expect(found("tail")).toEqual([]);
  });

  it("sorts by time; equal times keep server lines first; unreadable times stay where they arrived", () => {
    const lines = [
      serverLine("late", { timestamp: "2026-01-01T10:00:05.000Z" }),
      serverLine("no time", { timestamp: "" }),
      serverLine("early", { timestamp: "2026-01-01T10:00:01.000Z" }),
      serverLine("garbled", { timestamp: "yesterday-ish" }),
    ];
    const calls = [
      trafficEntry("t-same", { timestamp: "2026-01-01T10:00:01.000Z" }),
      trafficEntry("t-first", { timestamp: "2026-01-01T09:00:00.000Z" }),
    ];
    const order = buildLogView(lines, calls, filters(), single(A)).map((e) => (e.source === "server" ? e.message : e.id));
    expect(order).toEqual(["t-first", "early", "garbled", "t-same", "late", "no time"]);
  });

  it("names the download after the UTC time to the second", () => {
    expect(downloadFileName(new Date("2026-12-16T01:02:03.456Z"))).toBe("studio-logs-2026-12-16T01:02:03.json");
  });
});

describe("the server lines the page holds", () => {
  const lines = (count: number, from = 0, message = "x") => Array.from({ length: count }, (_, i) => serverLine(`${message} ${from + i}`));
  // The size of each line of the second arrival below.
  const size = entryBytes(serverLine("x 10"));
  const held = (arrivals: Array<[number, number]>, limits: { rows: number; bytes: number }) => {
    let log = EMPTY_SERVER_LOG;
    let next = 0;
    for (const [count, missed] of arrivals) {
      next += missed;
      log = appendLines(log, lines(count, next), missed, limits);
      next += count;
    }
    return { first: log.entries[0]?.message, count: log.entries.length, start: log.start, dropped: droppedLines(log) };
  };

  it.each<[string, Array<[number, number]>, { rows: number; bytes: number }, ReturnType<typeof held>]>([
    ["within both bounds, everything", [[3, 0], [2, 0]], { rows: 10, bytes: 100 * size }, { first: "x 0", count: 5, start: 0, dropped: 0 }],
    ["past the rows, the newest rows", [[8, 0], [8, 0]], { rows: 10, bytes: 100 * size }, { first: "x 6", count: 10, start: 6, dropped: 6 }],
    ["past the bytes, the newest that fit", [[8, 0], [8, 0]], { rows: 100, bytes: 5 * size }, { first: "x 11", count: 5, start: 11, dropped: 11 }],
    ["one line larger than the bytes: that line alone", [[3, 0]], { rows: 100, bytes: 1 }, { first: "x 2", count: 1, start: 2, dropped: 2 }],
    ["lines the backend no longer had count as dropped", [[4, 500], [4, 2]], { rows: 100, bytes: 100 * size }, { first: "x 500", count: 8, start: 0, dropped: 502 }],
  ])("%s", (_name, arrivals, limits, expected) => {
    expect(held(arrivals, limits)).toEqual(expected);
  });

  it("counts the bytes of what it holds", () => {
    const log = appendLines(appendLines(EMPTY_SERVER_LOG, lines(5), 0), lines(5, 5, "longer message"), 0, { rows: 6, bytes: 1e9 });
    expect(log.bytes).toBe(log.entries.reduce((sum, entry) => sum + entryBytes(entry), 0));
  });
});

// The backend's server log: at most 1000 lines, addressed by a running position.
function serverLog() {
  let lines: ServerLogEntry[] = [];
  let position = 0;
  return {
    write(count: number, prefix = "line", fields: Partial<ServerLogEntry> = {}) {
      for (let i = 0; i < count; i++) lines.push(serverLine(`${prefix} ${position + i}`, fields));
      position += count;
      lines = lines.slice(-1000);
    },
    answer({ sinceIndex }: Record<string, unknown>) {
      const first = position - lines.length;
      return [lines.slice(Math.max(0, (sinceIndex as number) - first)), position];
    },
    clear() {
      lines = [];
      position = 0;
      return null;
    },
  };
}

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const logTexts = () => screen.queryAllByTestId("log-text").map((e) => e.textContent);
const pollCalls = (calls: Array<[string, Record<string, unknown>]>) => calls.filter(([c]) => c === "mcp_get_logs").map(([, a]) => a.sinceIndex);

describe("the logs page", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, "log").mockImplementation(() => {});
    vi.spyOn(console, "error").mockImplementation(() => {});
    useTrafficLogStore.getState().clear();
    setTabs([{ path: A, connectionType: "zandor" }]);
  });
  afterEach(() => {
    cleanup();
    delete window.__MARROWDESK__;
    vi.useRealTimers();
  });

  it("follows the running position past a full backend log", async () => {
    const log = serverLog();
    const { calls } = installShell({ mcp_get_logs: log.answer });
    log.write(1500);
    render(<LogsPage />);
    // Only the fresh lines are drawn, which keeps the test quick.
    fireEvent.change(screen.getByRole("textbox", { name: "Search logs..." }), { target: { value: "fresh" } });
    await advance(0);
    expect(screen.getByText("Server: 1000")).toBeTruthy();
    log.write(5, "fresh");
    await advance(500);
    expect(screen.getByText("Server: 1005")).toBeTruthy();
    expect(logTexts().slice(-5)).toEqual(["fresh 1500", "fresh 1501", "fresh 1502", "fresh 1503", "fresh 1504"]);
    await advance(500);
    expect(pollCalls(calls)).toEqual([0, 1500, 1505]);
    expect(screen.getByText("Server: 1005")).toBeTruthy();
  });

  it("pausing keeps the shown lines and stops polling; resuming fetches what came meanwhile", async () => {
    const log = serverLog();
    const { calls } = installShell({ mcp_get_logs: log.answer });
    log.write(2);
    render(<LogsPage />);
    await advance(0);
    fireEvent.click(screen.getByRole("button", { name: "Pause server log streaming" }));
    expect(screen.getByText("Paused")).toBeTruthy();
    log.write(3, "later");
    await advance(2000);
    expect(pollCalls(calls)).toEqual([0]);
    expect(logTexts()).toEqual(["line 0", "line 1"]);
    fireEvent.click(screen.getByRole("button", { name: "Resume server log streaming" }));
    await advance(0);
    expect(pollCalls(calls)).toEqual([0, 2]);
    expect(logTexts()).toEqual(["line 0", "line 1", "later 2", "later 3", "later 4"]);
    expect(screen.getByText("Live")).toBeTruthy();
  });

  it("a failed poll shows the banner over the kept lines until the next poll answers", async () => {
    const log = serverLog();
    let down = false;
    installShell({ mcp_get_logs: (args) => {
      if (down) throw "Connection lost";
      return log.answer(args);
    } });
    log.write(1);
    render(<LogsPage />);
    await advance(0);
    down = true;
    await advance(500);
    expect(screen.getByRole("alert").textContent).toBe("Failed to connect to log stream");
    expect(logTexts()).toEqual(["line 0"]);
    down = false;
    await advance(500);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("\"Clear all logs\" empties both lists, even when the backend refuses, until new lines arrive", async () => {
    for (const refuses of [false, true]) {
      const log = serverLog();
      const { calls } = installShell({
        mcp_get_logs: log.answer,
        mcp_clear_logs: () => {
          if (refuses) throw "no";
          return log.clear();
        },
      });
      log.write(3);
      useTrafficLogStore.getState().addEntry({ ...trafficEntry("x", {}), timestamp: new Date().toISOString() });
      render(<LogsPage />);
      await advance(0);
      expect(screen.getByText("Traffic: 1")).toBeTruthy();
      fireEvent.click(screen.getByRole("button", { name: "Clear all logs" }));
      await advance(0);
      expect(calls.some(([c]) => c === "mcp_clear_logs")).toBe(true);
      expect(screen.getByText("No logs yet")).toBeTruthy();
      expect(screen.getByText("Traffic: 0")).toBeTruthy();
      if (!refuses) {
        await advance(1000);
        expect(screen.getByText("No logs yet")).toBeTruthy();
        log.write(1, "after");
        await advance(500);
        expect(logTexts()).toEqual(["after 0"]);
      }
      cleanup();
    }
  });

  it("drops a poll that was under way while the log was cleared", async () => {
    const log = serverLog();
    log.write(1200);
    const slow = deferred<unknown>();
    let first = true;
    installShell({
      mcp_get_logs: (args) => {
        if (!first) return log.answer(args);
        first = false;
        return slow.promise;
      },
      mcp_clear_logs: () => log.clear(),
    });
    render(<LogsPage />);
    await advance(0);
    const stale = log.answer({ sinceIndex: 0 });
    fireEvent.click(screen.getByRole("button", { name: "Clear all logs" }));
    await advance(0);
    slow.resolve(stale);
    await advance(0);
    expect(screen.getByText("Server: 0")).toBeTruthy();
    log.write(2, "new");
    await advance(500);
    expect(logTexts()).toEqual(["new 0", "new 1"]);
  });

  it("names the project of a line by the open tab of its path, and a project switch reads the log again", async () => {
    setTabs([{ path: A, name: "Alpha" }, { path: B, name: "Beta" }], { allMode: true });
    const log = serverLog();
    const { calls } = installShell({ mcp_get_logs: log.answer });
    log.write(1, "alpha", { project_path: A });
    log.write(1, "beta", { project_path: B });
    render(<LogsPage />);
    await advance(0);
    const rows = screen.getAllByTestId("log-row");
    expect(within(rows[0]).getByText("Alpha")).toBeTruthy();
    expect(within(rows[1]).getByText("Beta")).toBeTruthy();
    fireEvent.change(screen.getByRole("combobox", { name: "Project" }), { target: { value: B } });
    expect(logTexts()).toEqual(["beta 1"]);

    act(() => void window.dispatchEvent(new Event("project-switched")));
    await advance(500);
    expect(pollCalls(calls).at(-1)).toBe(0);
    // Read again from the start, not added again: project b's one line.
    expect(screen.getByText("Server: 1")).toBeTruthy();
  });

  it("keeps servers without a folder apart: each tab shows its own connection's lines and traffic, named after its server", async () => {
    const log = serverLog();
    installProjectBackend({ answers: { mcp_get_logs: log.answer } });
    const connecting = Promise.all([
      api.connectToStdioServer("Everything", "node", ["everything.js"]),
      api.connectToStdioServer("Other", "node", ["other.js"]),
    ]);
    await act(() => vi.runAllTimersAsync());
    await connecting;
    const [everything, other] = ["stdio://Everything", "stdio://Other"].map((key) => api.connections.get(key)!.mcpConnectionId);
    log.write(1, "everything says", { connection_id: everything, server_name: "Everything" });
    log.write(1, "other says", { connection_id: other, server_name: "Other" });
    log.write(1, "closed says", { connection_id: "conn-closed", server_name: "Closed" });
    setTabs([{ path: "stdio://Everything", name: "Everything", connectionType: "stdio" }, { path: "stdio://Other", name: "Other", connectionType: "stdio" }]);

    render(<LogsPage />);
    await advance(0);
    const shown = () => screen.getAllByTestId("log-row").map((row) => [row.dataset.source, within(row).getByTestId("log-text").textContent, row.textContent?.match(/Everything|Other|Closed/)?.[0]]);
    // The request and the reply of "initialize" (notifications are not recorded).
    const handshake = (server: string) => [["traffic", "initialize", server], ["traffic", "initialize", server]];
    expect(shown().filter(([source]) => source === "server")).toEqual([
      ["server", "everything says 0", "Everything"], ["server", "closed says 2", "Closed"],
    ]);
    expect(shown().filter(([source]) => source === "traffic")).toEqual(handshake("Everything"));
    // The counters count this tab's entries, as the list shows them.
    const counts = () => screen.getByTestId("log-counts").textContent;
    expect(counts()).toMatch(/^Server: 2Traffic: 2Showing: 4/);

    act(() => void setTabs([{ path: "stdio://Everything", connectionType: "stdio" }, { path: "stdio://Other", connectionType: "stdio" }], { active: "stdio://Other" }));
    expect(shown().filter(([source]) => source === "server").map(([, text]) => text)).toEqual(["other says 1", "closed says 2"]);
    expect(shown().filter(([source]) => source === "traffic")).toEqual(handshake("Other"));
    fireEvent.change(screen.getByRole("textbox", { name: "Search logs..." }), { target: { value: "other says" } });
    expect(counts()).toMatch(/^Server: 2Traffic: 2Showing: 1/);
    await act(() => api.disconnectAll());
  });

  it("\"Download logs\" says where the shell saved the file, why it could not, or that no word came", async () => {
    vi.setSystemTime(new Date("2026-12-16T01:02:03.456Z"));
    URL.createObjectURL = vi.fn(() => "blob:logs/1");
    URL.revokeObjectURL = vi.fn();
    const offered: string[] = [];
    const click = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      offered.push(this.download);
    });
    const { emit } = installShell({ mcp_get_logs: () => [[], 0] });
    render(<LogsPage />);
    await advance(0);
    const notice = () => screen.getByTestId("download-notice").textContent;
    const download = async () => {
      fireEvent.click(screen.getByRole("button", { name: "Download logs" }));
      await advance(0);
    };

    await download();
    expect(offered).toEqual(["studio-logs-2026-12-16T01:02:03.json"]);
    expect(notice()).toBe("Saving studio-logs-2026-12-16T01:02:03.json…");
    // Word of another download changes nothing; the shell names the file with "_" for ":".
    act(() => emit("download-finished", { suggestedName: "tool-result.json", path: "/home/u/Downloads/tool-result.json" }));
    await advance(0);
    expect(notice()).toBe("Saving studio-logs-2026-12-16T01:02:03.json…");
    act(() => emit("download-finished", { suggestedName: "studio-logs-2026-12-16T01_02_03.json", path: "/home/u/Downloads/studio-logs-2026-12-16T01_02_03 (1).json" }));
    await advance(0);
    expect(notice()).toBe("Saved to /home/u/Downloads/studio-logs-2026-12-16T01_02_03 (1).json");

    await download();
    act(() => emit("download-failed", { suggestedName: "studio-logs-2026-12-16T01:02:03.json", error: "No space left on device" }));
    await advance(0);
    expect(notice()).toBe("Could not save studio-logs-2026-12-16T01:02:03.json: No space left on device");
    expect(screen.getByTestId("download-notice").className).toContain("text-red-500");

    await download();
    await advance(30_000);
    expect(notice()).toBe("studio-logs-2026-12-16T01:02:03.json was handed to the downloads folder");
    click.mockRestore();
  });

  it("a search or a filter that hides every entry says that nothing matches; with no entries, that there are none yet", async () => {
    const log = serverLog();
    installShell({ mcp_get_logs: log.answer });
    render(<LogsPage />);
    await advance(0);
    const search = (text: string) => fireEvent.change(screen.getByRole("textbox", { name: "Search logs..." }), { target: { value: text } });
    const empty = () => screen.getByTestId("logs-empty").textContent;
    search("zebra");
    expect(empty()).toBe("No logs yetLogs and traffic will appear here");

    log.write(2);
    await advance(500);
    expect(empty()).toBe('No matching logsNo entry matches "zebra"');
    search("");
    fireEvent.change(screen.getByRole("combobox", { name: "Level" }), { target: { value: "error" } });
    expect(empty()).toBe("No matching logsNo entry matches the chosen level or direction");
    // The traffic tab has no entries to hide.
    fireEvent.click(screen.getByRole("tab", { name: "Traffic" }));
    expect(empty()).toBe("No logs yetMCP traffic will appear when requests are made");
  });

  it("in the HTTP view makes no log call and offers only the traffic tab", async () => {
    setTabs([{ path: "http://127.0.0.1:9/mcp", connectionType: "http" }]);
    const { calls } = installShell({ mcp_get_logs: () => [[], 0] });
    render(<LogsPage />);
    await advance(2000);
    expect(pollCalls(calls)).toEqual([]);
    expect(screen.getAllByRole("tab").map((t) => t.textContent)).toEqual(["Traffic"]);
    expect(screen.getByText(/Server logs are not available for HTTP connections/)).toBeTruthy();
    expect(screen.queryByRole("button", { name: /server log streaming/ })).toBeNull();
    expect(screen.getByText("http")).toBeTruthy();
  });

  it("an opened row of a large result shows its kept head and the whole size, and copies what is kept", async () => {
    const writeText = vi.fn(async (_text: string) => {});
    Object.assign(navigator, { clipboard: { writeText } });
    installShell({ mcp_get_logs: () => [[], 0] });
    const result = { content: [{ type: "text", text: "é".repeat(1_000_000) }] };
    useTrafficLogStore.getState().addEntry(trafficRecord({ direction: "response", method: "tools/call", result }));
    render(<LogsPage />);
    await advance(0);
    fireEvent.click(screen.getByText("tools/call"));
    const row = screen.getByTestId("log-row");
    const whole = JSON.stringify(result, null, 2);
    expect(within(row).getByTestId("text-preview-size").textContent).toBe(`Showing the first 262,144 of ${whole.length.toLocaleString("en-US")} characters (1.9 MB)`);
    expect(row.querySelector("pre")!.textContent).toBe(whole.slice(0, 262_144));
    // The whole reply is not kept, so not offered.
    expect(within(row).queryByText("Copy all")).toBeNull();
    fireEvent.click(within(row).getByRole("button", { name: "Copy" }));
    await advance(0);
    expect(JSON.parse(writeText.mock.calls[0][0])).toEqual({ method: "tools/call", result: { shown: whole.slice(0, 262_144), cut: true, wholeCharacters: whole.length, wholeBytes: Buffer.byteLength(whole) } });
  });

  it("an opened row shows its section and copies its text", async () => {
    const writeText = vi.fn(async (_text: string) => {});
    Object.assign(navigator, { clipboard: { writeText } });
    installShell({ mcp_get_logs: () => [[], 0] });
    useTrafficLogStore.setState({ entries: [
      trafficEntry("t1", { direction: "response", method: "tools/call", error: { message: "boom" }, durationMs: 12 }),
    ] });
    render(<LogsPage />);
    await advance(0);
    fireEvent.click(screen.getByText("tools/call"));
    const row = screen.getByTestId("log-row");
    expect(within(row).getByText("error")).toBeTruthy();
    expect(within(row).queryByText("result")).toBeNull();
    fireEvent.click(within(row).getByRole("button", { name: "Copy" }));
    await advance(0);
    expect(JSON.parse(writeText.mock.calls[0][0])).toEqual({ method: "tools/call", error: { message: "boom" } });
    const copyMark = () => within(row).getByRole("button", { name: "Copy" }).querySelector(".lucide-check");
    expect(copyMark()).not.toBeNull();
    await advance(1499);
    expect(copyMark()).not.toBeNull();
    await advance(1);
    expect(copyMark()).toBeNull();
  });
  it("holds the newest lines, says in one row how many older ones were dropped, and draws a screenful", async () => {
    const log = serverLog();
    installShell({ mcp_get_logs: log.answer });
    // Written before the page opened, past the backend's 1000.
    log.write(1500);
    render(<LogsPage />);
    await advance(0);
    // The list follows its end; the row is the list's first.
    const dropped = () => {
      const viewport = screen.getByTestId("log-list").parentElement!;
      viewport.scrollTop = 0;
      fireEvent.scroll(viewport);
      return screen.getByTestId("log-dropped").textContent;
    };
    expect(dropped()).toBe("500 older server lines were dropped; the newest are kept.");
    // More between two polls than the backend keeps.
    log.write(2500);
    await advance(500);
    expect(dropped()).toBe("2,000 older server lines were dropped; the newest are kept.");
    expect(screen.getByText("Server: 2000")).toBeTruthy();
    for (let poll = 0; poll < 10; poll++) {
      log.write(1000, "fresh");
      await advance(500);
    }
    expect(screen.getByText("Server: 10000")).toBeTruthy();
    expect(screen.getAllByTestId("log-row").length).toBeLessThan(60);
    expect(logTexts().at(-1)).toBe("fresh 13999");
    expect(dropped()).toBe("4,000 older server lines were dropped; the newest are kept.");
    fireEvent.click(screen.getByRole("tab", { name: "Traffic" }));
    expect(screen.queryByTestId("log-dropped")).toBeNull();
  });

  it("says how many traffic entries the traffic log let go, on the tabs that show traffic, and draws a screenful of them", async () => {
    installShell({ mcp_get_logs: () => [[], 0] });
    for (let n = 1; n <= 1003; n++) useTrafficLogStore.getState().addEntry(trafficRecord({ method: `call ${n}` }));
    render(<LogsPage />);
    await advance(0);
    const viewport = screen.getByTestId("log-list").parentElement!;
    viewport.scrollTop = 0;
    fireEvent.scroll(viewport);
    expect(screen.getByTestId("log-dropped").textContent).toBe("3 older traffic entries were dropped; the newest are kept.");
    expect(screen.getByText("Traffic: 1000")).toBeTruthy();
    expect(screen.getAllByTestId("log-row").length).toBeLessThan(60);
    expect(logTexts()[0]).toBe("call 4");
    fireEvent.click(screen.getByRole("tab", { name: "Server Logs" }));
    expect(screen.queryByTestId("log-dropped")).toBeNull();
    act(() => useTrafficLogStore.getState().clear());
    act(() => useTrafficLogStore.getState().addEntry(trafficRecord({})));
    fireEvent.click(screen.getByRole("tab", { name: "Traffic" }));
    expect(screen.queryByTestId("log-dropped")).toBeNull();
  });

  it("keeps the blanks of a server line and shows its first line in the row", async () => {
    const table = "| name   | size |\n|--------|------|";
    installShell({ mcp_get_logs: () => [[serverLine("┌──┐    two  spaces"), serverLine(table)], 2] });
    render(<LogsPage />);
    await advance(0);
    const [box, lines] = screen.getAllByTestId("log-text");
    expect(box.textContent).toBe("┌──┐    two  spaces");
    expect(box.className).toMatch(/\bwhitespace-pre\b/);
    expect(lines.textContent).toBe("| name   | size |");
    expect(lines.title).toBe(table);
  });
});

