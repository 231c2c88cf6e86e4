import { describe, expect, it } from "vitest";
import { callView, isShown, widgetData } from "@/components/chat/tool-call-data";
import { newChatName } from "@/components/chat/tab-rules";
import type { ChatMessage, ChatTool } from "@/lib/gateway";

// Which chat messages show, and the data a tool call's widget gets.

const WIDGET_TOOL: ChatTool = { name: "show_greeting", _meta: { ui: { resourceUri: "ui://widget/greeting.html" } } };
const PLAIN_TOOL: ChatTool = { name: "whoami", execution: { taskSupport: "optional" } };
const TOOLS = [WIDGET_TOOL, PLAIN_TOOL];
const call = (name: string, result?: unknown) => ({ id: `c-${name}`, name, arguments: { who: "x" }, result });
const on = { widgets: true, text: true };

describe("tool call data", () => {
  it.each([
    ["structured content", JSON.stringify({ structuredContent: { greeting: "Hi" }, content: [] }), { greeting: "Hi" }],
    ["a success envelope", { success: true, data: { n: 1 } }, { n: 1 }],
    ["plain text", "Hello", "Hello"],
    ["no result: the arguments", undefined, { who: "x" }],
  ])("%s", (_name, result, data) => {
    expect(widgetData(call("show_greeting", result))).toEqual(data);
  });

  it("gives a widget only to a tool with a widget address while widgets render, and task support from the tool", () => {
    expect(callView(call("show_greeting", "Hi"), TOOLS, on).widgetUri).toBe("ui://widget/greeting.html");
    expect(callView(call("show_greeting", "Hi"), TOOLS, { ...on, widgets: false }).widgetUri).toBeNull();
    expect(callView(call("whoami", "Hi"), TOOLS, on)).toMatchObject({ widgetUri: null, taskSupport: "optional" });
    expect(callView(call("show_greeting"), TOOLS, on).taskSupport).toBe("forbidden");
  });
});

describe("shown messages", () => {
  const text: ChatMessage = { role: "assistant", content: "Only words" };
  const withWidget: ChatMessage = { role: "assistant", content: "", toolCalls: [call("show_greeting", "Hi")] };
  const withPlainTool: ChatMessage = { role: "assistant", content: "", toolCalls: [call("whoami", "Hi")] };
  it.each([
    ["a text reply", text, on, true],
    ["a text reply with text off", text, { ...on, text: false }, false],
    ["a widget reply with text off", withWidget, { ...on, text: false }, true],
    ["a widget reply with both off", withWidget, { widgets: false, text: false }, false],
    ["an empty reply whose tools have no widgets", withPlainTool, on, false],
    ["a tool message", { role: "tool", content: "raw", toolCallId: "c" } as ChatMessage, on, false],
    ["a user attachment without text", { role: "user", content: "", file: { data: "d", type: "text/plain", name: "a.txt" } } as ChatMessage, on, true],
  ])("%s: %s", (_name, message, flags, shown) => {
    expect(isShown(message, TOOLS, flags)).toBe(shown);
  });
});

describe("new chat name", () => {
  it.each([
    ["Chat - maps", "Chat - maps (New)"], ["Chat - maps (New)", "Chat - maps (New)"], ["Chat - maps (Copy) ", "Chat - maps (New)"],
  ])("%s becomes %s", (name, next) => {
    expect(newChatName(name)).toBe(next);
  });
});
