import { beforeEach, describe, expect, it, vi } from "vitest";
import type { ChatMessage } from "@/lib/gateway";

// The chat tab store with its saved form, read back through a fresh module graph.

const KEY = "marrowdesk_chat_tabs";

async function freshStore() {
  vi.resetModules();
  return (await import("@/lib/chat")).useChatTabStore;
}

const saved = () => JSON.parse(localStorage.getItem(KEY)!);

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

describe("chat tabs", () => {
  it("names new tabs after their project and activates the neighbour of a removed one", async () => {
    const store = await freshStore();
    const all = store.getState().createTab(null);
    const project = store.getState().createTab("/work/projects/weather");
    const named = store.getState().createTab("C:\\code\\maps", "Maps (New)");
    expect(store.getState().tabs.map((t) => t.name)).toEqual(["Chat - All Projects", "Chat - weather", "Maps (New)"]);
    expect(project).toMatch(/^chat_\d+_[0-9a-z]{9}/);
    expect(store.getState().activeTabId).toBe(named);
    store.getState().setActiveTab(project);
    store.getState().removeTab(project);
    expect(store.getState().activeTabId).toBe(all);
    store.getState().removeTab(all);
    expect(store.getState().activeTabId).toBe(named);
    store.getState().removeTab(named);
    expect(store.getState().activeTabId).toBeNull();
    expect(saved()).toEqual([]);
  });

  it("counts estimated tokens that clearing does not give back", async () => {
    const store = await freshStore();
    store.getState().addMessage({ role: "user", content: "no tab: nothing happens" });
    expect(store.getState().tabs).toEqual([]);
    store.getState().createTab(null);
    store.getState().addMessage({ role: "user", content: "12345" });
    const call = { id: "c", name: "n", arguments: {} };
    store.getState().addMessage({ role: "assistant", content: "", toolCalls: [call] });
    const expected = Math.ceil(5 / 4) + Math.ceil(JSON.stringify([call]).length / 4);
    expect(store.getState().getActiveTab()!.usedTokens).toBe(expected);
    store.getState().clearMessages();
    expect(store.getState().getActiveMessages()).toEqual([]);
    expect(store.getState().getActiveTab()!.usedTokens).toBe(expected);
  });

  it("saves the newest 50 messages per tab and reads them back", async () => {
    const store = await freshStore();
    store.getState().createTab("/p/one");
    for (let i = 0; i < 55; i++) store.getState().addMessage({ role: "user", content: `m${i}` });
    expect(store.getState().getActiveMessages()).toHaveLength(55);
    const [tab] = saved();
    expect(tab.messages.map((m: ChatMessage) => m.content)).toEqual(Array.from({ length: 50 }, (_, i) => `m${i + 5}`));

    const again = await freshStore();
    expect(again.getState().tabs[0]).toMatchObject({ projectPath: "/p/one", usedTokens: 55 });
    expect(again.getState().activeTabId).toBeNull();
  });

  it.each([
    { stored: "{not json", tabs: [] },
    { stored: JSON.stringify({ id: "x" }), tabs: [] },
    { stored: JSON.stringify([{ id: "t", name: "Old", projectPath: null, messages: [], createdAt: 1, lastMessageAt: 1 }, { name: "no id" }]), tabs: [{ id: "t", usedTokens: 0 }] },
  ])("reads back $stored", async ({ stored, tabs }) => {
    localStorage.setItem(KEY, stored);
    const store = await freshStore();
    expect(store.getState().tabs).toEqual(tabs.map((t) => expect.objectContaining(t)));
  });

  it("saves attachments without their data and tool results without their tokens; memory keeps both", async () => {
    const store = await freshStore();
    store.getState().createTab(null);
    const file = { name: "map.png", type: "image/png", data: "data:image/png;base64,AAAA" };
    const result = JSON.stringify({ access_token: "tok-1", data: { token: "tok-2", user: "ann" }, items: [{ apiKey: "k-3" }] });
    store.getState().addMessage({ role: "user", content: "see", file });
    store.getState().addMessage({ role: "assistant", content: "", toolCalls: [{ id: "c1", name: "login", arguments: {}, result: JSON.parse(result) }] });
    store.getState().addMessage({ role: "tool", content: result, toolCallId: "c1", toolName: "login" });
    store.getState().addMessage({ role: "tool", content: "the token in plain text stays", toolCallId: "c2", toolName: "echo" });
    store.getState().addMessage({ role: "tool", content: "Cookie: sid=tok-4", toolCallId: "c3", toolName: "echo" });

    const text = localStorage.getItem(KEY)!;
    for (const secret of ["AAAA", "tok-1", "tok-2", "k-3", "tok-4"]) expect(text).not.toContain(secret);
    const [tab] = saved();
    expect(tab.messages[0].file).toEqual({ name: "map.png", type: "image/png" });
    expect(JSON.parse(tab.messages[2].content)).toEqual({ access_token: "[redacted]", data: { token: "[redacted]", user: "ann" }, items: [{ apiKey: "[redacted]" }] });
    expect(tab.messages[1].toolCalls[0].result.data.user).toBe("ann");
    expect(tab.messages[3].content).toBe("the token in plain text stays");

    const messages = store.getState().getActiveMessages();
    expect(messages[0].file).toEqual(file);
    expect(messages[2].content).toBe(result);
    const again = await freshStore();
    expect(again.getState().tabs[0].messages[0].file).toEqual({ name: "map.png", type: "image/png", data: "" });
  });

  it("saves tool-call arguments and texts without credentials; memory keeps them for the next turn", async () => {
    const store = await freshStore();
    store.getState().createTab(null);
    const args = { query: "forecast", apiKey: "wx-key-77", options: { "X-Session-Token": "st-88" } };
    store.getState().addMessage({ role: "assistant", content: "", toolCalls: [{ id: "c1", name: "weather", arguments: args, result: "ok" }] });
    store.getState().addMessage({ role: "assistant", content: "I used Bearer sk-live-9f8e7d6c for that." });

    const text = localStorage.getItem(KEY)!;
    for (const secret of ["wx-key-77", "st-88", "sk-live-9f8e7d6c"]) expect(text).not.toContain(secret);
    const [tab] = saved();
    expect(tab.messages[0].toolCalls[0].arguments).toEqual({ query: "forecast", apiKey: "[redacted]", options: { "X-Session-Token": "[redacted]" } });
    expect(tab.messages[1].content).toBe("I used Bearer [redacted] for that.");
    expect(store.getState().getActiveMessages()[0].toolCalls![0].arguments).toEqual(args);
  });

  it("keeps working in memory when storage is full", async () => {
    const store = await freshStore();
    store.getState().createTab(null);
    store.getState().addMessage({ role: "user", content: "kept" });
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    });
    store.getState().addMessage({ role: "assistant", content: "still here" });
    const second = store.getState().createTab("/p/two");
    expect(store.getState().tabs.map((t) => t.messages.length)).toEqual([2, 0]);
    expect(store.getState().activeTabId).toBe(second);
    expect(console.warn).toHaveBeenCalled();

    setItem.mockRestore();
    store.getState().addMessage({ role: "user", content: "after" });
    expect(saved().map((t: { messages: unknown[] }) => t.messages.length)).toEqual([2, 1]);
  });
});
