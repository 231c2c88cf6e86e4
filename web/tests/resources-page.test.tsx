import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { ResourcesPage } from "@/components/inspector/resources";
import { ThemeProvider } from "@/components/theme";
import { contentText, fillTemplate, listItems, templateArguments, typeBadge } from "@/components/inspector/resources/resource-rules";
import { useServerListStore, useStudioStore } from "@/lib/stores";
import { deferred } from "./support/fake-shell";
import { connectServers, withServerPages, type Handler } from "./support/mcp-servers";
import { setTabs } from "./support/project-tabs";

const A = "/work/alpha";
const B = "/work/beta";

describe("resource rules", () => {
  it.each([
    [{ uri: "x://a", mimeType: "application/json" }, "JSON"],
    [{ uri: "x://a", mimeType: "text/csv" }, "CSV"],
    [{ uri: "x://a", mimeType: "application/x-yaml" }, "YAML"],
    [{ uri: "x://a", name: "notes.md", mimeType: "text/plain" }, "MD"],
    [{ uri: "x://config.yml" }, "YAML"],
    [{ uri: "x://a", name: "report.json", mimeType: "application/zandor-widget" }, "JSON"],
    [{ uri: "ui://widget/greeting.html", name: "Greeting", mimeType: "application/zandor-widget" }, "ZANDOR-WIDGET"],
    [{ uri: "x://a", mimeType: "image/svg+xml" }, "SVG"],
    [{ uri: "x://a", mimeType: "text/plain" }, "PLAIN"],
    [{ uri: "x://a" }, "FILE"],
  ])("%j has the badge %s", (item, badge) => {
    expect(typeBadge(item)).toBe(badge);
  });

  it.each([
    ["db://{schema}/{table}", { schema: "public", table: "users" }, "db://public/users"],
    ["a://{id}/again/{id}", { id: "7" }, "a://7/again/{id}"],
    ["a://{x}/{y}", { x: "{y}", y: "$&" }, "a://{y}/$&"],
  ])("%s filled with %j is %s", (uri, values, filled) => {
    expect(fillTemplate(uri, values)).toBe(filled);
  });

  it("finds the placeholders in order", () => {
    expect(templateArguments("db://{schema}/{table}?q={schema}")).toEqual(["schema", "table", "schema"]);
    expect(templateArguments("file:///plain")).toEqual([]);
  });

  it.each([
    [{ contents: [{ text: "plain" }] }, "plain"],
    [{ contents: [{ text: { a: [1] } }] }, '{\n  "a": [\n    1\n  ]\n}'],
    [{ contents: [{ blob: "AAEC" }] }, "[Binary Data (Base64)]\n\nAAEC"],
    [{ contents: [{ uri: "x://a" }] }, "No text or blob content provided by server"],
    [{ contents: [] }, "Server returned empty or invalid content structure"],
    [null, "Server returned empty or invalid content structure"],
  ])("a reply %j shows %j", (reply, text) => {
    expect(contentText(reply)).toBe(text);
  });

  it("adds widget examples after the resources, unless a resource has their URI", () => {
    const items = listItems(
      [{ uri: "ui://widget/a.html", name: "A resource" }],
      [{ uri: "ui://widget/a.html", name: "A" }, { uri: "ui://widget/b.html", name: "B", projectId: A, projectName: "alpha", widgetsPort: 4444 }],
    );
    expect(items).toEqual([
      { uri: "ui://widget/a.html", name: "A resource" },
      { uri: "ui://widget/b.html", name: "B", description: undefined, mimeType: "application/zandor-widget", projectId: A, projectName: "alpha", widgetsPort: 4444 },
    ]);
  });
});

const advance = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));
const row = (name: string) => screen.getAllByTestId("resource-row").find((r) => r.textContent?.startsWith(name))!;
const content = () => screen.getByTestId("resource-content");

function resourceServer(resources: Array<Record<string, unknown>>, read: Handler, widgets: unknown[] = []): Record<string, Handler> {
  return {
    "resources/list": () => ({ resources }),
    "resources/read": read,
    "tools/call": ({ name }) => (name === "get_widget_examples" ? { widgets } : {}),
  };
}

describe("the resources page", () => {
  withServerPages(() => useStudioStore.setState({ resources: [] }));

  it("reads the first resource at once and shows JSON indented and markup as text", async () => {
    const { sent } = await connectServers({ [A]: resourceServer(
      [{ uri: "x://config", name: "config", mimeType: "application/json" }, { uri: "x://page", name: "page", mimeType: "text/html" }],
      ({ uri }) => ({ contents: [uri === "x://config" ? { text: { port: 1 } } : { text: "<img src=x onerror=alert(1)>" }] }),
    ) });
    setTabs([{ path: A }]);
    render(<ThemeProvider><ResourcesPage /></ThemeProvider>);
    await advance();
    expect(content().dataset.language).toBe("json");
    expect(content().querySelector("code")!.textContent).toBe('{\n  "port": 1\n}');
    expect(content().querySelector("[aria-hidden]")!.textContent).toBe("1\n2\n3");

    fireEvent.click(within(row("page")).getByRole("button"));
    await advance();
    expect(content().dataset.language).toBe("text");
    expect(content().querySelector("img")).toBeNull();
    expect(content().querySelector("code")!.textContent).toBe("<img src=x onerror=alert(1)>");
    expect(sent.filter((s) => s.method === "resources/read").map((s) => s.params.uri)).toEqual(["x://config", "x://page"]);
  });

  it("wraps the lines of a Markdown resource, and scrolls those of other text sideways", async () => {
    const prose = `# Notes\n\n${"A long sentence of prose that goes on. ".repeat(30)}\n  indented  line`;
    await connectServers({ [A]: resourceServer(
      [{ uri: "file:///notes.md", name: "notes.md", mimeType: "text/markdown" }, { uri: "file:///table.txt", name: "table", mimeType: "text/plain" }],
      ({ uri }) => ({ contents: [{ text: uri === "file:///notes.md" ? prose : "| a    | b |" }] }),
    ) });
    setTabs([{ path: A }]);
    render(<ThemeProvider><ResourcesPage /></ThemeProvider>);
    await advance();
    expect(content().dataset.wrapped).toBe("");
    const lines = [...content().querySelectorAll("code > span")];
    expect(lines.map((line) => line.textContent)).toEqual(prose.split("\n"));
    expect(content().className).toMatch(/\bwhitespace-pre-wrap\b/);

    fireEvent.click(within(row("table")).getByRole("button"));
    await advance();
    expect(content().dataset.wrapped).toBeUndefined();
    expect(content().className).toMatch(/\bw-max\b/);
    expect(content().querySelector("pre")!.className).not.toMatch(/overflow/);
    expect(content().querySelector("code")!.textContent).toBe("| a    | b |");
  });

  it("cuts a 400-character type badge with an ellipsis and keeps the whole type for hover", async () => {
    const mimeType = `application/${"x".repeat(388)}`;
    await connectServers({ [A]: resourceServer([{ uri: "x://long", name: "long", mimeType }], () => ({ contents: [{ text: "t" }] })) });
    setTabs([{ path: A }]);
    render(<ThemeProvider><ResourcesPage /></ThemeProvider>);
    await advance();
    const badgeText = "X".repeat(388);
    const badge = within(row("long")).getByTitle(badgeText);
    expect(badge.className).toMatch(/\bmax-w-\[12rem\]/);
    expect(within(badge).getByText(badgeText).className).toMatch(/\btruncate\b/);
    expect(within(row("long")).getByText("long").title).toBe("long");
  });

  it("a list another tab left in the store is not shown or selected when the page opens", async () => {
    const { sent } = await connectServers({ [A]: resourceServer([{ uri: "x://mine", name: "mine" }], () => ({ contents: [{ text: "my text" }] })) });
    setTabs([{ path: A }]);
    useStudioStore.setState({ resources: [{ uri: "x://theirs", name: "theirs" }] });
    useServerListStore.getState().setState("resources", { view: "tab:another", status: "answered", failure: null, cut: null });
    render(<ThemeProvider><ResourcesPage /></ThemeProvider>);
    await advance();
    expect(screen.getAllByTestId("resource-row").map((r) => r.textContent)).toEqual(["mineFILEres • 0 args"]);
    expect(content().textContent).toContain("my text");
    expect(sent.filter((s) => s.method === "resources/read").map((s) => s.params.uri)).toEqual(["x://mine"]);
  });

  it("a template's fields enable \"Fetch Resource\" once all are filled and fetch the filled URI", async () => {
    const { sent } = await connectServers({ [A]: resourceServer(
      [{ uri: "db://{schema}/{table}", name: "table", mimeType: "text/plain" }],
      ({ uri }) => ({ contents: [{ text: `rows of ${uri}` }] }),
    ) });
    setTabs([{ path: A }]);
    render(<ThemeProvider><ResourcesPage /></ThemeProvider>);
    await advance();
    expect(sent.some((s) => s.method === "resources/read")).toBe(false);
    expect(row("table").textContent).toContain("res • 2 args");
    fireEvent.click(within(row("table")).getByRole("button"));
    const fetchButton = screen.getByRole("button", { name: "Fetch Resource" });
    expect(screen.getByLabelText("schema").getAttribute("placeholder")).toBe("set schema...");
    expect(fetchButton.hasAttribute("disabled")).toBe(true);
    fireEvent.change(screen.getByLabelText("schema"), { target: { value: "public" } });
    expect(fetchButton.hasAttribute("disabled")).toBe(true);
    fireEvent.change(screen.getByLabelText("table"), { target: { value: "users" } });
    expect(fetchButton.hasAttribute("disabled")).toBe(false);
    fireEvent.click(fetchButton);
    await advance();
    expect(content().querySelector("code")!.textContent).toBe("rows of db://public/users");
  });

  it("reads the chosen resource once when the widget list arrives after it", async () => {
    const widgets = deferred<unknown>();
    const { sent } = await connectServers({ [A]: {
      ...resourceServer([{ uri: "x://large", name: "large" }], () => ({ contents: [{ text: "large text" }] })),
      "tools/call": ({ name }) => (name === "get_widget_examples" ? widgets.promise : {}),
    } });
    setTabs([{ path: A }]);
    render(<ThemeProvider><ResourcesPage /></ThemeProvider>);
    await advance();
    expect(content().textContent).toContain("large text");
    widgets.resolve({ widgets: [] });
    await advance();
    expect(content().textContent).toContain("large text");
    expect(sent.filter((s) => s.method === "resources/read").map((s) => s.params.uri)).toEqual(["x://large"]);
  });

  it("shows only the latest read when an earlier one answers late", async () => {
    const slow = deferred<unknown>();
    await connectServers({ [A]: resourceServer(
      [{ uri: "x://slow", name: "slow" }, { uri: "x://quick", name: "quick" }],
      ({ uri }) => (uri === "x://slow" ? slow.promise : { contents: [{ text: "quick text" }] }),
    ) });
    setTabs([{ path: A }]);
    render(<ThemeProvider><ResourcesPage /></ThemeProvider>);
    await advance();
    expect(screen.getByText("Loading content...")).toBeTruthy();
    fireEvent.click(within(row("quick")).getByRole("button"));
    await advance();
    slow.resolve({ contents: [{ text: "slow text" }] });
    await advance();
    expect(content().textContent).toContain("quick text");
  });

  it("in all-projects mode reads a resource from its own project; a failed read says why", async () => {
    const { sent } = await connectServers({
      [A]: resourceServer([{ uri: "x://a", name: "a-doc" }], () => ({ contents: [{ text: "alpha" }] })),
      [B]: resourceServer([{ uri: "x://b", name: "b-doc" }], () => { throw "Resource gone"; }),
    });
    setTabs([{ path: A, name: "alpha" }, { path: B, name: "beta" }], { allMode: true });
    render(<ThemeProvider><ResourcesPage /></ThemeProvider>);
    await advance();
    fireEvent.click(within(row("b-doc")).getByRole("button"));
    await advance();
    expect(sent.filter((s) => s.method === "resources/read").map((s) => [s.key, s.params.uri])).toEqual([[A, "x://a"], [B, "x://b"]]);
    expect(content().textContent).toContain("Error loading content: Resource gone");
  });

  it("a widget example reads nothing, shows its first case and switches cases", async () => {
    await connectServers({ [A]: resourceServer([], () => ({ contents: [{ text: "<p>hi</p>" }] }), [{
      name: "Greeting", uri: "ui://widget/greeting.html", description: "Shows a greeting",
      examples: [{ name: "World", data: {} }, { name: "Studio", data: {} }],
    }]) });
    setTabs([{ path: A }]);
    render(<ThemeProvider><ResourcesPage /></ThemeProvider>);
    await advance();
    expect(within(row("Greeting")).getByText("ZANDOR-WIDGET")).toBeTruthy();
    expect(screen.getByText("Select Preview Case")).toBeTruthy();
    expect(screen.getByRole("button", { name: "World" }).getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "Studio" }));
    expect(screen.getByRole("button", { name: "Studio" }).getAttribute("aria-pressed")).toBe("true");
    expect(screen.queryByTestId("resource-content")).toBeNull();
    expect(screen.getByTestId("widget-preview").querySelector("iframe")).toBeTruthy();
  });
});
