import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CustomizePanel } from "@/components/chat/customize/customize-panel";
import { frameSide, historyAge, historyEntries, historyIdText } from "@/components/chat/customize/customize-rules";
import { useChatViewStore } from "@/components/chat/chat-view-store";
import { InputBar } from "@/components/chat/input-bar";
import { ModelAccessDialog } from "@/components/chat/dialogs/model-access-dialog";
import { WelcomeView } from "@/components/chat/welcome-view";
import { useChatTabStore, type ChatTab } from "@/lib/chat";
import type { ChatHistoryItem } from "@/lib/gateway";
import { useStudioStore } from "@/lib/stores";
import { FALLBACK_MODELS } from "@/lib/stores/model-catalogue";

// The customize panel's rules and sub-panels, and the voice controls and model dialog of the chat.

const start = useStudioStore.getState();

beforeEach(() => {
  localStorage.clear();
  useStudioStore.setState(start, true);
  useChatTabStore.setState({ tabs: [], activeTabId: null });
  useChatViewStore.setState({ viewMode: "desktop", customWidth: 1024, customHeight: 768, history: null });
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(cleanup);

describe("customize rules", () => {
  it.each([
    ["100", 1024, 320], ["", 768, 768], ["0", 1024, 1024], ["5000", 768, 2048], ["800", 768, 800], ["abc", 768, 768],
  ])("side %j (default %i) reads as %i", (entry, fallback, side) => {
    expect(frameSide(entry, fallback)).toBe(side);
  });

  it.each([
    [`chat_${"a".repeat(8)}${"b".repeat(12)}`, "ID: aaaaaaaa…"],
    ["chat_abcd", "ID: abcd…"],
    ["abc", "ID: abc"],
  ])("history id %s shows %s", (id, text) => {
    expect(historyIdText(id)).toBe(text);
  });

  it.each([
    [30_000, "Just now"], [60_000, "1 min ago"], [5 * 60_000, "5 mins ago"], [3_600_000, "1 hour ago"],
    [3 * 3_600_000, "3 hours ago"], [86_400_000, "Yesterday"], [3 * 86_400_000, "3 days ago"],
  ])("an age of %i ms reads %s", (age, text) => {
    expect(historyAge(1_800_000_000_000 - age, 1_800_000_000_000)).toBe(text);
  });

  it("searches titles and ids ignoring case, newest first, and falls back to the local tabs", () => {
    const gateway: ChatHistoryItem[] = [
      { id: "chat_old", title: "WEATHER report", status: "neutral", createdAt: 1, projectPath: null },
      { id: "chat_new", title: "Maps", status: "error", createdAt: 5, projectPath: null },
      { id: "chat_weatherish", title: "Other", status: "warning", createdAt: 3, projectPath: null },
    ];
    expect(historyEntries(gateway, [], "chat_new", "weather").map((i) => i.id)).toEqual(["chat_weatherish", "chat_old"]);
    expect(historyEntries(gateway, [], "chat_new", "").map((i) => [i.id, i.status])).toEqual([
      ["chat_new", "success"], ["chat_weatherish", "warning"], ["chat_old", "neutral"],
    ]);
    const tab = (id: string, lastMessageAt: number): ChatTab => ({
      id, name: `Chat ${id}`, projectPath: null, messages: [], usedTokens: 0, createdAt: 1, lastMessageAt,
    });
    expect(historyEntries(null, [tab("a", 2), tab("b", 9)], "a", "").map((i) => [i.title, i.status])).toEqual([
      ["Chat b", "error"], ["Chat a", "success"],
    ]);
  });
});

describe("customize panel", () => {
  const open = (name: string) => fireEvent.click(screen.getByRole("button", { name: new RegExp(`^${name}`) }));

  it("leaves every AI setting as it was on Cancel and shows the stored values again", () => {
    useStudioStore.setState({ chatSystemPrompt: "Be brief.", chatTemperature: 0.7, chatToolApproval: false, guardrailsEnabled: true });
    render(<CustomizePanel />);
    open("AI Behavior");
    fireEvent.change(screen.getByPlaceholderText("You are a helpful assistant with access to MCP tools."), { target: { value: "Changed" } });
    fireEvent.change(screen.getByLabelText("Temperature"), { target: { value: "1.5" } });
    fireEvent.click(screen.getByRole("switch", { name: "Tool Approval" }));
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(useStudioStore.getState()).toMatchObject({ chatSystemPrompt: "Be brief.", chatTemperature: 0.7, chatToolApproval: false, guardrailsEnabled: true });
    open("AI Behavior");
    expect((screen.getByPlaceholderText("You are a helpful assistant with access to MCP tools.") as HTMLTextAreaElement).value).toBe("Be brief.");
    fireEvent.click(screen.getByRole("switch", { name: "Studio Focus Mode" }));
    fireEvent.click(screen.getByRole("switch", { name: "Tool Approval" }));
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(useStudioStore.getState()).toMatchObject({ chatToolApproval: true, guardrailsEnabled: false });
  });

  it("clamps a custom width of 100 to 320 and reads an emptied height as 768 when the field is left", () => {
    render(<CustomizePanel />);
    open("View Mode");
    fireEvent.click(screen.getByRole("button", { name: "Custom" }));
    const width = screen.getByLabelText("Width");
    fireEvent.change(width, { target: { value: "100" } });
    fireEvent.blur(width);
    const height = screen.getByLabelText("Height");
    fireEvent.change(height, { target: { value: "" } });
    fireEvent.blur(height);
    expect(useChatViewStore.getState()).toMatchObject({ viewMode: "custom", customWidth: 320, customHeight: 768 });
    expect((width as HTMLInputElement).value).toBe("320");
  });

  it("shows a chosen time zone by its label and a chosen language by its name", () => {
    render(<CustomizePanel />);
    open("Time zone");
    fireEvent.click(screen.getByRole("button", { name: "India (IST)" }));
    expect(useStudioStore.getState().chatTimezone).toBe("Asia/Kolkata");
    expect(screen.getByRole("button", { name: /^Time zone/ }).textContent).toContain("India (IST)");
    open("Language");
    fireEvent.click(screen.getByRole("button", { name: "German" }));
    expect(screen.getByRole("button", { name: /^Language/ }).textContent).toContain("German");
    expect(localStorage.getItem("output_language")).toBe("de");
    expect(localStorage.getItem("voice_id")).toBeNull();
  });

  it("activates the chosen history entry and leaves none active for an id that is no local tab", () => {
    const id = useChatTabStore.getState().createTab(null, "Local one");
    useChatTabStore.getState().createTab(null, "Other");
    useChatViewStore.setState({ history: [
      { id, title: "Local one", status: "neutral", createdAt: 2, projectPath: null },
      { id: "chat_remote", title: "Remote", status: "neutral", createdAt: 1, projectPath: null },
    ] });
    render(<CustomizePanel />);
    open("Chat History");
    fireEvent.click(screen.getByRole("button", { name: /Local one/ }));
    expect(useChatTabStore.getState().activeTabId).toBe(id);
    open("Chat History");
    fireEvent.change(screen.getByLabelText("Search history"), { target: { value: "nothing" } });
    expect(screen.getByText("No matching chats.")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Search history"), { target: { value: "remote" } });
    fireEvent.click(screen.getByRole("button", { name: /Remote/ }));
    expect(useChatTabStore.getState().activeTabId).toBeNull();
  });
});

describe("voice controls and model access", () => {
  it("shows no voice control without a provider key", () => {
    const { unmount } = render(<><InputBar compact={false} /><WelcomeView compact={false} onSend={() => {}} /></>);
    expect(screen.queryByRole("button", { name: "Voice" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Click to start voice conversation" })).toBeNull();
    expect(screen.getByText("Welcome to Marrowdesk")).toBeTruthy();
    unmount();
    act(() => useStudioStore.setState({ elevenLabsApiKey: "key" }));
    render(<><InputBar compact={false} /><WelcomeView compact={false} onSend={() => {}} /></>);
    expect(screen.getByRole("button", { name: "Voice" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Click to start voice conversation" })).toBeTruthy();
  });

  it("asks for a new model when the current one is no longer allowed, and Continue picks the first allowed", () => {
    useStudioStore.setState({ models: FALLBACK_MODELS, currentModel: "anthropic/claude-sonnet-4", studioUsageStatus: { allowedModels: ["openai/"] } });
    render(<ModelAccessDialog />);
    const dialog = screen.getByRole("dialog");
    expect(within(dialog).getByText("Model Access Changed")).toBeTruthy();
    expect(dialog.textContent).toContain("The model Claude Sonnet 4 is no longer available for your organization.");
    fireEvent.click(within(dialog).getByRole("button", { name: "Continue" }));
    expect(useStudioStore.getState().currentModel).toBe("openai/gpt-4o");
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
