import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { PromptsPage } from "@/components/inspector/prompts";
import { canRun, messagesCopyText, type Prompt } from "@/components/inspector/prompts/prompt-rules";
import { useStudioStore } from "@/lib/stores";
import { connectServers, withServerPages, type Handler } from "./support/mcp-servers";
import { setTabs } from "./support/project-tabs";

const A = "/work/alpha";
const B = "/work/beta";

const weather: Prompt = {
  name: "weather",
  title: "Weather",
  arguments: [{ name: "city", required: true, description: "Name of the city" }, { name: "state" }],
};
const styled: Prompt = { name: "styled", arguments: [{ name: "Style" }] };
const plain: Prompt = { name: "plain", description: "No arguments" };

describe("argument rules", () => {
  it.each([
    [{}, false],
    [{ state: "OR" }, false],
    [{ city: "" }, false],
    [{ city: "Portland" }, true],
    [{ city: "Portland", state: "" }, true],
  ])("values %j can run: %s", (values, expected) => {
    expect(canRun(weather, values)).toBe(expected);
  });

  it("copies a two-message result as role line, text, blank line, role line, text", () => {
    const text = messagesCopyText([
      { role: "user", content: { type: "text", text: "Hi\nthere" } },
      { role: "assistant", content: "Hello" },
    ]);
    expect(text).toBe("[user]\nHi\nthere\n\n[assistant]\nHello");
  });
});

const promptServer = (prompts: Prompt[], get: Handler): Record<string, Handler> => ({
  "prompts/list": () => ({ prompts }),
  "prompts/get": get,
});

const advance = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));
const rows = () => screen.getAllByTestId("prompt-row");
const row = (name: string) => rows().find((r) => r.textContent?.startsWith(name))!;

describe("the prompts page", () => {
  withServerPages(() => useStudioStore.setState({ prompts: [] }));

  it("runs a prompt with only its own arguments once the required one is filled, and shows the messages", async () => {
    const { sent } = await connectServers({ [A]: promptServer([weather, styled, plain], ({ name, arguments: args }) => ({
      messages: [
        { role: "user", content: { type: "text", text: `${name} ${JSON.stringify(args)}` } },
        { role: "assistant", content: { type: "image", data: "AAAA", mimeType: "image/png" } },
      ],
    })) });
    setTabs([{ path: A }]);
    render(<PromptsPage />);
    await advance();
    expect(screen.getByText("3 ITEMS")).toBeTruthy();

    fireEvent.click(within(row("Weather")).getByRole("button", { name: /Weather/ }));
    const city = screen.getByLabelText("city *");
    expect(city.getAttribute("placeholder")).toBe("Name of the city");
    expect(screen.getByLabelText("state").getAttribute("placeholder")).toBe("set state...");
    const runWeather = within(row("Weather")).getByRole("button", { name: "Run Prompt" });
    expect(runWeather.hasAttribute("disabled")).toBe(true);
    fireEvent.change(city, { target: { value: "Portland" } });
    expect(runWeather.hasAttribute("disabled")).toBe(false);

    fireEvent.click(within(row("styled")).getByRole("button", { name: /styled/ }));
    fireEvent.change(screen.getByLabelText("Style"), { target: { value: "terse" } });
    fireEvent.click(within(row("styled")).getByRole("button", { name: "Run Prompt" }));
    await advance();
    expect(sent.filter((s) => s.method === "prompts/get").at(-1)!.params).toEqual({ name: "styled", arguments: { Style: "terse" } });

    fireEvent.click(runWeather);
    await advance();
    expect(sent.filter((s) => s.method === "prompts/get").at(-1)!.params).toEqual({ name: "weather", arguments: { city: "Portland" } });
    const [user, assistant] = screen.getAllByTestId("prompt-message");
    expect(user.textContent).toBe('userweather {"city":"Portland"}');
    expect(user.className).toContain("items-end");
    expect(JSON.parse(within(assistant).getByText(/image/).textContent!)).toEqual({ type: "image", data: "AAAA", mimeType: "image/png" });
  });

  it("copies the messages and shows \"Copied!\" for two seconds", async () => {
    const writeText = vi.fn(async (_text: string) => {});
    Object.assign(navigator, { clipboard: { writeText } });
    await connectServers({ [A]: promptServer([plain], () => ({ messages: [{ role: "user", content: "one" }, { role: "assistant", content: "two" }] })) });
    setTabs([{ path: A }]);
    render(<PromptsPage />);
    await advance();
    fireEvent.click(within(row("plain")).getByRole("button", { name: /plain/ }));
    expect(screen.getByText("System Ready")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Run Prompt" }));
    await advance();
    fireEvent.click(screen.getByRole("button", { name: "Copy" }));
    await advance();
    expect(writeText).toHaveBeenCalledWith("[user]\none\n\n[assistant]\ntwo");
    expect(screen.getByRole("button", { name: "Copied!" })).toBeTruthy();
    await advance(2000);
    expect(screen.getByRole("button", { name: "Copy" })).toBeTruthy();
  });

  it("shows the server's error of a failed run", async () => {
    await connectServers({ [A]: promptServer([plain], () => { throw "Prompt not found: plain"; }) });
    setTabs([{ path: A }]);
    render(<PromptsPage />);
    await advance();
    fireEvent.click(within(row("plain")).getByRole("button", { name: /plain/ }));
    fireEvent.click(screen.getByRole("button", { name: "Run Prompt" }));
    await advance();
    const alert = screen.getByRole("alert");
    expect(alert.textContent).toBe("Execution ErrorPrompt not found: plain");
  });

  it("in all-projects mode lists both projects' prompts of one name and runs each on its own project", async () => {
    const reply = (project: string): Handler => () => ({ messages: [{ role: "assistant", content: project }] });
    const { sent } = await connectServers({ [A]: promptServer([plain], reply("alpha")), [B]: promptServer([plain], reply("beta")) });
    setTabs([{ path: A, name: "alpha" }, { path: B, name: "beta" }], { allMode: true });
    render(<PromptsPage />);
    await advance();
    expect(rows().map((r) => r.textContent)).toEqual(["plainargs • 0alpha", "plainargs • 0beta"]);
    fireEvent.click(within(rows()[1]).getByRole("button", { name: /plain/ }));
    fireEvent.click(within(rows()[1]).getByRole("button", { name: "Run Prompt" }));
    await advance();
    expect(sent.filter((s) => s.method === "prompts/get").map((s) => s.key)).toEqual([B]);
    expect(screen.getByTestId("prompt-message").textContent).toBe("assistantbeta");
  });

  it("filters by name or title and says when nothing matches", async () => {
    await connectServers({ [A]: promptServer([weather, styled], () => ({})) });
    setTabs([{ path: A }]);
    render(<PromptsPage />);
    await advance();
    fireEvent.change(screen.getByRole("textbox", { name: "Search prompts..." }), { target: { value: "WEATH" } });
    expect(rows()).toHaveLength(1);
    fireEvent.change(screen.getByRole("textbox", { name: "Search prompts..." }), { target: { value: "zzz" } });
    expect(screen.getByText("No matches found")).toBeTruthy();
    expect(screen.getByText("0 ITEMS")).toBeTruthy();
  });
});
