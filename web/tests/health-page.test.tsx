import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { HealthPage } from "@/components/inspector/health";
import { api } from "@/lib/api";
import { statusOfChecks, type HealthCheck } from "@/components/inspector/health/health-status";
import { keepUnchangedChecks, keepUnchangedSummaries } from "@/components/inspector/health/unchanged-checks";
import { deferred } from "./support/fake-shell";
import { connectServers, withServerPages, type Handler } from "./support/mcp-servers";
import { setTabs } from "./support/project-tabs";

const A = "/work/alpha";
const B = "/work/beta";

describe("the overall verdict", () => {
  it.each([
    [["up", "up"], "healthy"],
    [["up", "degraded"], "degraded"],
    [["degraded", "down"], "unhealthy"],
    [["up", "down"], "unhealthy"],
    [["up", "sleepy"], "degraded"],
    [[], "unknown"],
  ])("checks %j give %s", (statuses, verdict) => {
    expect(statusOfChecks(statuses.map((status) => ({ status })))).toBe(verdict);
  });
});

const healthReply = (checks: unknown[]): Handler => ({ uri }) => {
  if (uri !== "health://checks") throw "Unknown resource";
  return { contents: [{ uri, text: JSON.stringify({ status: "x", checks }) }] };
};

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const summary = () => screen.getByTestId("health-summary").textContent;

describe("what a refresh keeps of the checks drawn", () => {
  const check = (name: string, message = "fine"): HealthCheck => ({ name, status: "up", message, details: [["pid", "7"]] });

  it("keeps every check and the list itself when nothing changed, and only the unchanged checks when one did", () => {
    const before = [check("db"), check("cache"), check("queue")];
    expect(keepUnchangedChecks(before, [check("db"), check("cache"), check("queue")])).toBe(before);
    const changed = keepUnchangedChecks(before, [check("db"), check("cache", "slow"), check("queue"), check("new")]);
    expect(changed).not.toBe(before);
    expect(changed.map((c, i) => c === before[i])).toEqual([true, false, true, false]);
    expect(changed[1].message).toBe("slow");
  });

  it("keeps a project's summary while its checks read as before", () => {
    const summary = (path: string, checks: HealthCheck[]) => ({ projectName: path, projectPath: path, isConnected: true, checks, overallStatus: "healthy" as const });
    const before = [summary(A, [check("db")]), summary(B, [check("db")])];
    expect(keepUnchangedSummaries(before, [summary(A, [check("db")]), summary(B, [check("db")])])).toBe(before);
    const after = keepUnchangedSummaries(before, [summary(A, [check("db")]), summary(B, [check("db", "down")])]);
    expect([after[0] === before[0], after[1] === before[1]]).toEqual([true, false]);
  });
});

describe("the health page", () => {
  withServerPages();

  it("shows the head of every value of a check of megabytes, the whole on request", async () => {
    const huge = (word: string) => `${word} `.repeat(256 * 1024);
    const details = Object.fromEntries(Array.from({ length: 25 }, (_, i) => [`key${i}`, i === 0 ? huge("detail") : String(i)]));
    await connectServers({ [A]: { "resources/read": healthReply([
      { name: huge("name"), status: huge("status"), message: huge("message"), details, timestamp: huge("time") },
    ]) } });
    setTabs([{ path: A }]);
    render(<HealthPage />);
    await advance(0);
    const card = screen.getByTestId("health-check");
    // Every value is laid out as a bounded head: the card holds a few kilobytes, not megabytes.
    expect(card.textContent!.length).toBeLessThan(5000);
    expect(card.querySelector("h3")!.title.length).toBeLessThan(300);
    const message = within(screen.getByTestId("health-message"));
    fireEvent.click(message.getByText("Show more"));
    expect(message.getByTestId("text-preview-size").textContent).toBe("Showing the first 262,144 of 2,097,152 characters (2 MB)");
    expect(message.getByRole("button", { name: "Copy all" })).toBeTruthy();
    // Ten details at once, the rest on request.
    const list = within(screen.getByTestId("health-details"));
    expect(list.getAllByRole("definition")).toHaveLength(10);
    expect(list.getByText("15 more")).toBeTruthy();
    fireEvent.click(list.getByText("Show all details"));
    expect(list.getAllByRole("definition").length).toBeGreaterThan(10);
  });

  it("draws 10,000 checks a screenful at a time", async () => {
    const checks = Array.from({ length: 10_000 }, (_, i) => ({ name: `check_${i}`, status: i % 2 ? "up" : "degraded", message: `Check number ${i}` }));
    await connectServers({ [A]: { "resources/read": healthReply(checks) } });
    setTabs([{ path: A }]);
    render(<HealthPage />);
    await advance(0);
    expect(summary()).toContain("10000 health checks configured");
    expect(screen.getByTestId("health-checks").dataset.rows).toBe("5000");
    expect(screen.getAllByTestId("health-check").length).toBeLessThan(40);
  });

  it("draws each check with its details as text, red for any status but up and degraded", async () => {
    await connectServers({ [A]: { "resources/read": healthReply([
      { name: "database", status: "down", message: "No answer", details: { retries: 3, last: { code: 7 }, hosts: ["a", "b"], note: null }, timestamp: "2026-01-01T10:00:00.000Z" },
      { name: "cache", status: "sleepy" },
    ]) } });
    setTabs([{ path: A }]);
    render(<HealthPage />);
    await advance(0);
    expect(summary()).toContain("Unhealthy");
    expect(summary()).toContain("2 health checks configured");
    const [database, cache] = screen.getAllByTestId("health-check");
    expect(within(database).getByText("Database")).toBeTruthy();
    expect(within(database).getByText('{"code":7}')).toBeTruthy();
    expect(within(database).getByText('["a","b"]')).toBeTruthy();
    expect(within(database).getByText("3")).toBeTruthy();
    expect(within(database).getByText("null")).toBeTruthy();
    expect(database.textContent).not.toContain("[object Object]");
    expect(within(database).getByText(/^Last check: /)).toBeTruthy();
    expect(within(cache).getByLabelText("sleepy").getAttribute("class")).toContain("text-red-500");
  });

  it("shows a server's values of any kind as text, in one project and in all-projects mode", async () => {
    const hostile = [
      { name: "db", status: "up", message: { a: 1 } },
      { name: { n: 1 }, status: { s: 2 }, message: 7, details: "flat", timestamp: { at: 1 } },
      { name: 5, status: ["down"], details: [true, { deep: null }] },
      "not a check",
      null,
    ];
    await connectServers({ [A]: { "resources/read": healthReply(hostile) }, [B]: { "resources/read": healthReply(hostile) } });
    setTabs([{ path: A }]);
    render(<HealthPage />);
    await advance(0);
    const cards = screen.getAllByTestId("health-check");
    expect(cards).toHaveLength(3);
    expect(cards[0].textContent).toContain('{"a":1}');
    expect(cards[1].textContent).toContain('{"n":1}');
    expect(cards[1].textContent).toContain('{"s":2}');
    expect(within(cards[1]).getByText("7")).toBeTruthy();
    expect(within(cards[1]).getByText("flat")).toBeTruthy();
    expect(cards[1].textContent).toContain('Last check: {"at":1}');
    expect(within(cards[2]).getByText('["down"]')).toBeTruthy();
    expect(within(cards[2]).getByText('{"deep":null}')).toBeTruthy();
    expect(screen.getByTestId("health-page").textContent).not.toContain("[object Object]");
    expect(summary()).toContain("3 health checks configured");
    cleanup();

    setTabs([{ path: A, name: "Alpha" }, { path: B, name: "Beta" }], { allMode: true });
    render(<HealthPage />);
    await advance(0);
    const [alpha] = screen.getAllByTestId("project-health");
    expect(alpha.textContent).toContain('{"n":1}');
    expect(alpha.textContent).toContain('{"a":1}');
  });

  it("one check reads in the singular; a server without the resource shows none and \"Unknown\"", async () => {
    await connectServers({ [A]: { "resources/read": healthReply([{ name: "server", status: "up" }]) }, [B]: {} });
    setTabs([{ path: A }, { path: B }], { active: A });
    api.setActiveProject(A);
    render(<HealthPage />);
    await advance(0);
    expect(summary()).toContain("Healthy");
    expect(summary()).toContain("1 health check configured");
    cleanup();

    setTabs([{ path: A }, { path: B }], { active: B });
    api.setActiveProject(B);
    render(<HealthPage />);
    await advance(0);
    expect(summary()).toContain("Unknown");
    expect(summary()).toContain("0 health checks configured");
    expect(screen.getByText("No health checks configured")).toBeTruthy();
    expect(screen.getByText("Add health checks using the @HealthCheck decorator")).toBeTruthy();
  });

  const textReply = (text: string): Handler => ({ uri }) => ({ contents: [{ uri, text }] });

  it("says that a record that is not JSON, or not the shape it reads, could not be read, why, and its head as text", async () => {
    await connectServers({
      [A]: { "resources/read": textReply("<b>Service Unavailable</b>") },
      [B]: { "resources/read": healthReply([{ name: "db", status: "up" }, "down", 7]) },
    });
    setTabs([{ path: A }, { path: B }], { active: A });
    api.setActiveProject(A);
    render(<HealthPage />);
    await advance(0);
    expect(screen.queryByText("No health checks configured")).toBeNull();
    expect(screen.queryByText("Add health checks using the @HealthCheck decorator")).toBeNull();
    const notice = within(screen.getByTestId("health-problem"));
    expect(notice.getByText("The health record could not be read")).toBeTruthy();
    expect(notice.getByTestId("health-problem-reason").textContent).toMatch(/^It is not JSON: /);
    expect(notice.getByTestId("health-problem-head").textContent).toBe("<b>Service Unavailable</b>");
    expect(screen.getByTestId("health-problem-head").querySelector("b")).toBeNull();
    expect(summary()).toBe("UnknownNo health checks read");
    cleanup();

    // Entries that are no checks are named; the others are drawn.
    setTabs([{ path: A }, { path: B }], { active: B });
    api.setActiveProject(B);
    render(<HealthPage />);
    await advance(0);
    expect(screen.getAllByTestId("health-check")).toHaveLength(1);
    const partly = within(screen.getByTestId("health-problem"));
    expect(partly.getByText("Some health checks could not be read")).toBeTruthy();
    expect(partly.getByTestId("health-problem-reason").textContent).toBe("2 of 3 checks are not objects; the first, check 2, is a text");
    expect(partly.getByTestId("health-problem-head").textContent).toBe('"down"');
    cleanup();

    // In all-projects mode the project's card says so.
    setTabs([{ path: A, name: "Alpha" }, { path: B, name: "Beta" }], { allMode: true });
    render(<HealthPage />);
    await advance(0);
    const [alpha] = screen.getAllByTestId("project-health");
    expect(within(alpha).getByText("unknown")).toBeTruthy();
    expect(within(alpha).getByTestId("health-problem-reason").textContent).toMatch(/^It is not JSON: /);
  });

  it("in all-projects mode shows each project, a failing one as unknown, and counts only the others' checks", async () => {
    await connectServers({
      [A]: { "resources/read": healthReply([{ name: "server", status: "up" }, { name: "queue", status: "degraded" }]) },
      [B]: { "resources/read": () => { throw "Server crashed"; } },
    });
    setTabs([{ path: A, name: "Alpha" }, { path: B, name: "Beta" }], { allMode: true });
    render(<HealthPage />);
    await advance(0);
    expect(screen.getByText("Per-Project Health Status")).toBeTruthy();
    const [alpha, beta] = screen.getAllByTestId("project-health");
    expect(within(alpha).getByText("degraded")).toBeTruthy();
    expect(within(alpha).getByText("2 checks")).toBeTruthy();
    expect(within(beta).getByText("unknown")).toBeTruthy();
    expect(within(beta).getByText("0 checks")).toBeTruthy();
    expect(summary()).toContain("Degraded");
    expect(summary()).toContain("2 health checks configured");
  });

  it("loads on open, every 30 s and 500 ms after a project switch; a second load while one runs does nothing", async () => {
    let reads = 0;
    let gate: ReturnType<typeof deferred<void>> | null = null;
    await connectServers({ [A]: { "resources/read": async (params) => {
      reads += 1;
      if (gate) await gate.promise;
      return healthReply([{ name: "server", status: "up" }])(params);
    } } });
    setTabs([{ path: A }]);
    render(<HealthPage />);
    await advance(0);
    expect(reads).toBe(1);
    await advance(30_000);
    expect(reads).toBe(2);
    act(() => void window.dispatchEvent(new Event("project-switched")));
    await advance(499);
    expect(reads).toBe(2);
    await advance(1);
    expect(reads).toBe(3);

    gate = deferred<void>();
    fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
    await advance(0);
    expect(reads).toBe(4);
    await advance(30_000);
    expect(reads).toBe(4);
    gate.resolve();
    await advance(0);
    fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
    await advance(0);
    expect(reads).toBe(5);
  });

  it("loads nothing while the active tab is not connected", async () => {
    const { sent } = await connectServers({ [A]: { "resources/read": healthReply([]) } });
    setTabs([{ path: A, connected: false }]);
    render(<HealthPage />);
    await advance(60_000);
    expect(sent.filter((s) => s.method === "resources/read")).toEqual([]);
  });
});
