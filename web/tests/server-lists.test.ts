import { describe, expect, it } from "vitest";
import { vi } from "vitest";
import { clearServerList, listLimitNotice, LIST_ITEM_LIMIT, loadServerList, type ServerList } from "@/lib/api";
import { readAllPages } from "@/lib/api/list-pages";
import { useProjectTabStore, useServerListStore, useStudioStore, type ProjectRecord } from "@/lib/stores";
import { connectServers, withServerPages } from "./support/mcp-servers";

const A = "/work/alpha";
const B = "/work/beta";

const names = (list: ServerList) => (useStudioStore.getState()[list] as Array<{ name: string }>).map((item) => item.name);
const state = (list: ServerList) => useServerListStore.getState()[list];
const loading = (list: ServerList) => useStudioStore.getState().loading[list];

// A promise with its resolve and reject at hand.
function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((ok, fail) => ((resolve = ok), (reject = fail)));
  return { promise, resolve, reject };
}

const record = (path: string): ProjectRecord =>
  ({ name: path, path, connectionType: "http", url: path, hasWidgets: false, widgetsPort: 0, mcpServerPath: "", lastConnected: "" });

// A tab for each project, connected as `connected` says; the last one is active.
function openTabs(connected: Record<string, boolean>): string[] {
  return Object.entries(connected).map(([path, on]) => {
    const id = useProjectTabStore.getState().addTab(record(path));
    useProjectTabStore.getState().updateTabConnection(id, { isConnected: on });
    return id;
  });
}

const LISTS = ["tools", "resources", "prompts"] as const;

describe("loading a server list into the studio store", () => {
  withServerPages(() => {
    useStudioStore.setState({ tools: [], resources: [], prompts: [] });
    useProjectTabStore.setState({ tabs: [], activeTabId: null, project: null, isAllMode: false });
    for (const list of LISTS) clearServerList(list);
  });

  it.each(LISTS)("%s: the active project's, every project's in all-projects mode, emptied with its failure when the server fails", async (list) => {
    let failing = false;
    const server = (name: string) => ({
      [`${list}/list`]: () => {
        if (failing) throw "list refused";
        return { [list]: [{ name, uri: `demo://${name}` }] };
      },
    });
    await connectServers({ [A]: server("from-alpha"), [B]: server("from-beta") });

    expect(await loadServerList(list)).toBeNull();
    expect(names(list)).toEqual(["from-beta"]);
    expect(state(list)).toMatchObject({ status: "answered", failure: null });

    useProjectTabStore.setState({ isAllMode: true });
    await loadServerList(list);
    expect(names(list).sort()).toEqual(["from-alpha", "from-beta"]);

    useProjectTabStore.setState({ isAllMode: false });
    failing = true;
    const failed = loadServerList(list);
    expect(loading(list)).toBe(true);
    // The failure comes back for the page to show, and no item from before stays beside it.
    expect(await failed).toContain("list refused");
    expect(names(list)).toEqual([]);
    expect(state(list)).toMatchObject({ status: "failed", failure: expect.stringContaining("list refused") });
    expect(loading(list)).toBe(false);
    expect(console.error).toHaveBeenCalledWith(`Failed to load ${list}:`, expect.stringContaining("list refused"));
  });

  it.each([
    ["answers", (reply: ReturnType<typeof deferred<unknown>>) => reply.resolve({ tools: [{ name: "early" }] })],
    ["fails", (reply: ReturnType<typeof deferred<unknown>>) => reply.reject("Timeout waiting for response to 'tools/list'")],
  ])("an earlier load that %s after a newer one started changes nothing: the list stays loading until the newer one ends", async (_name, settle) => {
    const replies = [deferred<unknown>(), deferred<unknown>()];
    let asked = 0;
    await connectServers({ [A]: { "tools/list": () => replies[asked++].promise } });
    const first = loadServerList("tools");
    clearServerList("tools");
    const second = loadServerList("tools");
    settle(replies[0]);
    expect(await first).toBeNull();
    expect(loading("tools")).toBe(true);
    expect(state("tools").status).toBe("loading");
    expect(names("tools")).toEqual([]);
    replies[1].resolve({ tools: [{ name: "late" }] });
    await second;
    expect(names("tools")).toEqual(["late"]);
    expect(loading("tools")).toBe(false);
  });

  it("reads the active tab's own server: none while it is not connected, and a reply for a tab no longer active is dropped", async () => {
    const reply = deferred<unknown>();
    const { sent } = await connectServers({
      [A]: { "tools/list": () => reply.promise },
      [B]: { "tools/list": () => ({ tools: [{ name: "beta-tool" }] }) },
    });
    // A is connected and the active connection; B, the active tab, was refused.
    const [tabA, tabB] = openTabs({ [A]: true, [B]: false });
    useProjectTabStore.getState().setActiveTab(tabA);
    const pending = loadServerList("tools");
    useProjectTabStore.getState().setActiveTab(tabB);
    reply.resolve({ tools: [{ name: "alpha-tool" }] });
    await pending;
    expect(names("tools")).toEqual([]);
    expect(state("tools").view).not.toBe(`tab:${tabB}`);

    sent.length = 0;
    expect(await loadServerList("tools")).toBeNull();
    expect(sent).toEqual([]);
    expect(names("tools")).toEqual([]);
    expect(state("tools")).toMatchObject({ view: `tab:${tabB}`, status: "idle" });
  });

  // A tools list of `count` pages answered when the test says: `cursors` holds every page asked for.
  async function heldList(count: number) {
    const cursors: string[] = [];
    const answers: Array<() => void> = [];
    await connectServers({
      [A]: {
        "tools/list": ({ cursor }) => new Promise((resolve) => {
          const page = cursor === undefined ? 0 : Number(cursor);
          cursors.push(String(page));
          answers.push(() => resolve({ tools: [{ name: `tool_${page}` }], ...(page + 1 < count ? { nextCursor: String(page + 1) } : {}) }));
        }),
      },
    });
    // Answers the page asked for last, and waits for the next one to be asked (or none).
    const answerNext = async () => {
      const asked = cursors.length;
      answers.at(-1)!();
      await vi.advanceTimersByTimeAsync(0);
      return cursors.length > asked;
    };
    return { cursors, answerNext };
  }

  it("a second load of the same list and view joins the read under way: every page is asked for once", async () => {
    const list = await heldList(3);
    const canvas = loadServerList("tools", { signal: new AbortController().signal });
    const page = loadServerList("tools", { signal: new AbortController().signal });
    // A refresh while it reads joins it too.
    const refresh = loadServerList("tools");
    while (await list.answerNext());
    expect(await Promise.all([canvas, page, refresh])).toEqual([null, null, null]);
    expect(list.cursors).toEqual(["0", "1", "2"]);
    expect(names("tools")).toEqual(["tool_0", "tool_1", "tool_2"]);
    expect(loading("tools")).toBe(false);
  });

  it("a read that nobody waits for any longer stops, and the list it held stays as it was", async () => {
    const list = await heldList(3);
    const first = loadServerList("tools");
    while (await list.answerNext());
    await first;
    list.cursors.length = 0;

    // Read again by two pages; the first goes, the read goes on for the other.
    const [canvas, page] = [new AbortController(), new AbortController()];
    const canvasLoad = loadServerList("tools", { signal: canvas.signal });
    const pageLoad = loadServerList("tools", { signal: page.signal });
    canvas.abort();
    expect(await canvasLoad).toBeNull();
    expect(await list.answerNext()).toBe(true);
    expect(list.cursors).toEqual(["0", "1"]);
    // The other goes too: no page after the one on its way is asked for.
    page.abort();
    expect(await pageLoad).toBeNull();
    await vi.advanceTimersByTimeAsync(0);
    expect(await list.answerNext()).toBe(false);
    expect(list.cursors).toEqual(["0", "1"]);
    expect(names("tools")).toEqual(["tool_0", "tool_1", "tool_2"]);
    expect(state("tools")).toMatchObject({ status: "answered", failure: null });
    expect(loading("tools")).toBe(false);
  });

  it("a read whose view is no longer shown stops at once", async () => {
    const list = await heldList(3);
    const [tabA, tabB] = openTabs({ [A]: true, [B]: false });
    useProjectTabStore.getState().setActiveTab(tabA);
    const load = loadServerList("tools");
    expect(loading("tools")).toBe(true);
    useProjectTabStore.getState().setActiveTab(tabB);
    expect(await load).toBeNull();
    expect(loading("tools")).toBe(false);
    expect(await list.answerNext()).toBe(false);
    expect(list.cursors).toEqual(["0"]);
    expect(names("tools")).toEqual([]);
  });

  it("follows nextCursor to the last page, in every mode", async () => {
    const pages = (prefix: string) => ({
      "tools/list": ({ cursor }: Record<string, unknown>) => {
        const page = cursor === undefined ? 0 : Number(cursor);
        return { tools: [{ name: `${prefix}-${page}a` }, { name: `${prefix}-${page}b` }], ...(page < 2 ? { nextCursor: String(page + 1) } : {}) };
      },
    });
    await connectServers({ [A]: pages("a"), [B]: pages("b") });
    await loadServerList("tools");
    expect(names("tools")).toEqual(["b-0a", "b-0b", "b-1a", "b-1b", "b-2a", "b-2b"]);
    expect(state("tools").cut).toBeNull();
    useProjectTabStore.setState({ isAllMode: true });
    await loadServerList("tools");
    expect(names("tools")).toHaveLength(12);
  });

  it("a server that offers more than the bound: the first items are kept and the list says it was cut", async () => {
    const many = Array.from({ length: LIST_ITEM_LIMIT + 1 }, (_, i) => ({ name: `p${i}` }));
    await connectServers({ [A]: { "prompts/list": ({ cursor }) => (cursor ? { prompts: [{ name: "later" }] } : { prompts: many, nextCursor: "2" }) } });
    await loadServerList("prompts");
    expect(names("prompts")).toHaveLength(LIST_ITEM_LIMIT);
    expect(names("prompts").at(-1)).toBe(`p${LIST_ITEM_LIMIT - 1}`);
    expect(state("prompts")).toMatchObject({ status: "answered", cut: "items" });
  });

  it.each([
    ["items", 250_000, "The server lists more prompts than the studio reads: the first 250,000 are shown."],
    ["pages", 15_000, "The server's prompts list goes on past 10,000 pages, the most the studio reads: the 15,000 prompts of those pages are shown."],
    ["pages", 1, "The server's prompts list goes on past 10,000 pages, the most the studio reads: the 1 prompt of those pages is shown."],
    ["pages", 0, "The server's prompts list goes on past 10,000 pages, the most the studio reads: those pages held no prompts."],
    ["cursor", 15_000, "The server named a page of its prompts list a second time (a repeated cursor), so the studio stopped reading it: the 15,000 prompts read before are shown."],
    ["cursor", 1, "The server named a page of its prompts list a second time (a repeated cursor), so the studio stopped reading it: the 1 prompt read before is shown."],
  ] as const)("a list cut by the %s bound with %i items says so", (cut, count, text) => {
    expect(listLimitNotice("prompts", count, cut)).toBe(text);
  });
});

describe("reading every page of a list", () => {
  // A server of `count` items in pages of `size`; `loop` sends the first cursor again at the end.
  const server = (count: number, size: number, { loop = false } = {}) => async (cursor: string | undefined) => {
    const start = cursor === undefined ? 0 : Number(cursor);
    const end = Math.min(count, start + size);
    const items = Array.from({ length: end - start }, (_, i) => ({ name: `item_${start + i}` }));
    const next = end < count ? String(end) : loop ? String(size) : undefined;
    return { tools: items, ...(next !== undefined ? { nextCursor: next } : {}) };
  };

  it.each([
    { name: "every page under the bounds", count: 25, size: 10, bounds: { items: 100, pages: 10 }, read: 25, cut: null },
    { name: "exactly the item bound", count: 30, size: 10, bounds: { items: 30, pages: 10 }, read: 30, cut: null },
    { name: "the item bound within a page", count: 30, size: 10, bounds: { items: 25, pages: 10 }, read: 25, cut: "items" },
    { name: "the item bound at a page's end", count: 30, size: 10, bounds: { items: 20, pages: 10 }, read: 20, cut: "items" },
    { name: "the page bound", count: 30, size: 10, bounds: { items: 100, pages: 2 }, read: 20, cut: "pages" },
    { name: "a cursor that comes round again", count: 30, size: 10, loop: true, bounds: { items: 100, pages: 10 }, read: 30, cut: "cursor" },
  ])("$name: $read read, cut $cut", async ({ count, size, loop, bounds, read, cut }) => {
    const listed = await readAllPages(server(count, size, { loop }), "tools", { bounds });
    expect(listed.items).toHaveLength(read);
    expect(listed.items.at(-1)).toEqual({ name: `item_${(read - 1) % count}` });
    expect(listed.cut).toBe(cut);
  });

  it("an empty cursor ends the list, and a failed page fails it", async () => {
    expect(await readAllPages(async () => ({ tools: [{ name: "one" }], nextCursor: "" }), "tools")).toEqual({ items: [{ name: "one" }], cut: null });
    const failing = async (cursor: string | undefined) => {
      if (cursor) throw new Error("HTTP 500: down");
      return { tools: [{ name: "one" }], nextCursor: "2" };
    };
    await expect(readAllPages(failing, "tools")).rejects.toThrow("HTTP 500: down");
  });

  // Pages answered when the test says; `asked` holds the cursor of every page asked for.
  function heldPages() {
    const asked: Array<string | undefined> = [];
    const answers: Array<ReturnType<typeof deferred<Record<string, unknown>>>> = [];
    const readPage = (cursor: string | undefined) => {
      asked.push(cursor);
      answers.push(deferred<Record<string, unknown>>());
      return answers.at(-1)!.promise;
    };
    const answer = (i: number) => answers[i].resolve({ tools: [{ name: `item_${i}` }], nextCursor: String(i + 1) });
    return { asked, readPage, answer };
  }

  it.each([
    { name: "before the first page", answered: 0, asked: 0 },
    { name: "while the first page is on its way", answered: 0, asked: 1 },
    { name: "while the third page is on its way", answered: 2, asked: 3 },
  ])("a read stopped $name fails at once with the stop's reason and asks for no further page", async ({ answered, asked }) => {
    const pages = heldPages();
    const stop = new AbortController();
    if (asked === 0) stop.abort(new DOMException("gone", "AbortError"));
    const read = readAllPages(pages.readPage, "tools", { signal: stop.signal });
    const failed = expect(read).rejects.toThrow("gone");
    for (let i = 0; i < answered; i++) {
      pages.answer(i);
      await vi.waitFor(() => expect(pages.asked).toHaveLength(i + 2));
    }
    stop.abort(new DOMException("gone", "AbortError"));
    await failed;
    // The page that was on its way answers later: nothing more is asked.
    if (asked > 0) pages.answer(asked - 1);
    await Promise.resolve();
    expect(pages.asked).toHaveLength(asked);
  });
});
