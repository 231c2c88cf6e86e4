import { describe, expect, it } from "vitest";
import { buildHistoryWindow, isAuthError } from "@/lib/chat";
import type { ChatMessage } from "@/lib/gateway";

const user = (content: string): ChatMessage => ({ role: "user", content });
const tool = (content: string, toolCallId = "c"): ChatMessage => ({ role: "tool", content, toolCallId, toolName: "t" });

describe("history window", () => {
  it("sends the newest 20 messages, without a leading tool message whose call was cut off", () => {
    const history = Array.from({ length: 25 }, (_, i) => user(`m${i}`));
    expect(buildHistoryWindow(history).map((m) => m.content)).toEqual(Array.from({ length: 20 }, (_, i) => `m${i + 5}`));

    const cut: ChatMessage[] = [
      ...Array.from({ length: 4 }, (_, i) => user(`old${i}`)),
      { role: "assistant", content: "", toolCalls: [{ id: "a", name: "t", arguments: {} }, { id: "b", name: "t", arguments: {} }] },
      tool("ra", "a"), tool("rb", "b"),
      ...Array.from({ length: 18 }, (_, i) => user(`new${i}`)),
    ];
    const window = buildHistoryWindow(cut);
    expect(window[0]).toEqual(user("new0"));
    expect(window).toHaveLength(18);
  });

  it.each([
    {
      name: "a long JSON list keeps three items",
      content: JSON.stringify(Array.from({ length: 10 }, (_, i) => ({ i, text: "x".repeat(240) }))),
      expected: (c: string) => `${JSON.stringify(JSON.parse(c).slice(0, 3))}\n[... 7 more items truncated for efficiency]`,
    },
    {
      name: "a long JSON record is cut at 2000 characters",
      content: JSON.stringify({ text: "y".repeat(2500) }),
      expected: (c: string) => `${c.slice(0, 2000)}\n[Result truncated for context efficiency]`,
    },
    {
      name: "long plain text is cut at 2000 characters",
      content: "z".repeat(2001),
      expected: (c: string) => `${c.slice(0, 2000)}\n[Result truncated for context efficiency]`,
    },
    { name: "a long JSON text value stays", content: JSON.stringify("w".repeat(2100)), expected: (c: string) => c },
    { name: "a short result stays", content: JSON.stringify([1, 2, 3, 4]), expected: (c: string) => c },
  ])("tool results: $name", ({ content, expected }) => {
    const [assistant, result] = buildHistoryWindow([
      { role: "assistant", content: "", toolCalls: [{ id: "c", name: "t", arguments: {}, result: "kept out" }] },
      tool(content),
    ]);
    expect(result).toEqual({ role: "tool", content: expected(content), toolCallId: "c" });
    expect(assistant.toolCalls).toEqual([{ id: "c", name: "t", arguments: {} }]);
  });

  it("cuts long texts and keeps only the newest message's attachment", () => {
    const file = { name: "a.png", type: "image/png", data: "data:," };
    const window = buildHistoryWindow([
      { role: "user", content: "", file },
      { role: "user", content: "with text", file },
      { role: "assistant", content: "a".repeat(4001) },
      { role: "system", content: "s".repeat(5000) },
      { role: "user", content: "now", file },
    ]);
    expect(window.map((m) => m.content)).toEqual(["[Image was attached]", "with text", `${"a".repeat(4000)}\n[Content truncated]`, "s".repeat(5000), "now"]);
    expect(window.map((m) => Boolean(m.file))).toEqual([false, false, false, false, true]);
  });
});

describe("authentication errors", () => {
  it.each([
    ["HTTP 401 Unauthorized", true],
    ["Error 403", true],
    ["JWT expired at 10:00", true],
    ["Token expired", true],
    ["missing token in request", true],
    ["API key invalid", true],
    ["Authentication required", true],
    ["OAuth flow failed", true],
    ["Invalid credentials", true],
    ["Access denied for this resource", true],
    ["Tool timed out after 4010 ms", false],
    ["tokens: 401k used", false],
    ["Connection refused", false],
  ])("%s → %s", (message, expected) => {
    expect(isAuthError(message)).toBe(expected);
  });
});
