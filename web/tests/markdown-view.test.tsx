import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { highlightCode, MarkdownView } from "@/components/markdown";

afterEach(cleanup);

const view = (content: unknown) => render(<MarkdownView content={content} />).container;

// The coloured runs of a code block: [text, colour] in order.
function colouredRuns(container: HTMLElement) {
  return [...container.querySelectorAll("pre code span")].map((span) => [
    span.textContent,
    (span as HTMLElement).style.color,
  ]);
}

const GREY = "rgb(107, 114, 128)";
const GREEN = "rgb(34, 197, 94)";
const ORANGE = "rgb(249, 115, 22)";
const BLUE = "rgb(59, 130, 246)";

describe("code blocks", () => {
  it.each([
    ["```ts const x = 1```", "ts", "const x = 1", [["const", BLUE], ["1", ORANGE]]],
    ["```python\ndef f():\n    return None # done\n```", "python", "def f():\n    return None # done", [["def", BLUE], ["return", BLUE], ["None", BLUE], ["# done", GREY]]],
    ["```\nlet s = \"const // not a comment\"; // real\n```", "text", "let s = \"const // not a comment\"; // real", [["let", BLUE], ['"const // not a comment"', GREEN], ["// real", GREY]]],
    ["```json\n{\"a\": 1.5, \"b\": true}\n```", "json", "{\"a\": 1.5, \"b\": true}", [['"a"', GREEN], ["1.5", ORANGE], ['"b"', GREEN]]],
    ["```JSON\n{\"c\": \"#fff\"} # note\n```", "JSON", "{\"c\": \"#fff\"} # note", [['"c"', GREEN], ['"#fff"', GREEN], ["# note", GREY]]],
    // Labels without a list of their own take the javascript one: keys stay plain.
    ["```yaml\nname: \"demo\" # the name\nport: 8080\n```", "yaml", "name: \"demo\" # the name\nport: 8080", [['"demo"', GREEN], ["# the name", GREY], ["8080", ORANGE]]],
    ["```yml\nenabled: true\nmode: null\n```", "yml", "enabled: true\nmode: null", [["true", BLUE], ["null", BLUE]]],
    ["```js\n/* it's \"quoted\" */ x2 = 'a\\'b'\n```", "js", "/* it's \"quoted\" */ x2 = 'a\\'b'", [["/* it's \"quoted\" */", GREY], ["'a\\'b'", GREEN]]],
  ])("%j has the label and colouring expected", (content, label, code, runs) => {
    const container = view(content);
    expect(screen.getByTestId("code-language").textContent).toBe(label);
    expect(container.querySelector("pre code")!.textContent).toBe(code);
    expect(colouredRuns(container)).toEqual(runs);
  });

  it.each([
    ["raw HTML", '<script>alert("x")</script>'],
    ["an image with onerror", '<img src=x onerror="alert(1)">'],
    ["entities already escaped", "a &amp; b &lt;i&gt; &#39;q&#39;"],
    ["markup inside a string and a comment", "const s = \"<b>bold</b>\"; // <i onclick='x'>"],
  ])("shows %s inside code as the very text written", (_, code) => {
    const container = view("```html\n" + code + "\n```");
    const block = container.querySelector("pre code")!;
    expect(block.textContent).toBe(code);
    expect(block.querySelectorAll("*:not(span)")).toHaveLength(0);
    expect(block.querySelectorAll("[onclick], [onerror]")).toHaveLength(0);
  });

  it("escapes each token once, quotes included", () => {
    expect(highlightCode(`a < "b&c" // 'd'`, "javascript")).toBe(
      'a &lt; <span style="color:#22c55e">&quot;b&amp;c&quot;</span> <span style="color:#6b7280;font-style:italic">// &#39;d&#39;</span>',
    );
  });

  it("copies the code without fences or label and marks only the last copied block", async () => {
    vi.useFakeTimers();
    try {
      const writeText = vi.fn(async () => {});
      Object.assign(navigator, { clipboard: { writeText } });
      view("```js\nfirst()\n```\ntext\n```sh\nsecond\n```");
      const [one, two] = screen.getAllByRole("button");
      await act(async () => fireEvent.click(one));
      await act(async () => fireEvent.click(two));
      expect(writeText.mock.calls).toEqual([["first()"], ["second"]]);
      expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(["Copy", "Copied!"]);
      act(() => void vi.advanceTimersByTime(2000));
      expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(["Copy", "Copy"]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("logs a refused clipboard write", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    Object.assign(navigator, { clipboard: { writeText: vi.fn(async () => Promise.reject(new Error("denied"))) } });
    view("```\nx\n```");
    await act(async () => fireEvent.click(screen.getByRole("button")));
    expect(error).toHaveBeenCalledWith("Failed to copy code:", expect.any(Error));
    expect(screen.getByRole("button").textContent).toBe("Copy");
  });
});

describe("links", () => {
  it.each([
    ["[site](https://example.test/a?b=1)", "https://example.test/a?b=1"],
    ["[plain](http://127.0.0.1:8080/)", "http://127.0.0.1:8080/"],
    ["[mail](mailto:dev@example.test)", "mailto:dev@example.test"],
  ])("%s becomes a link opening a new window without opener or referrer", (content, href) => {
    const link = view(content).querySelector("a")!;
    expect(link.getAttribute("href")).toBe(href);
    expect(link.target).toBe("_blank");
    expect(link.rel).toBe("noopener noreferrer");
  });

  it.each([
    "[click](javascript:alert(1))",
    "[click](JavaScript:alert(1))",
    "[data](data:text/html,<script>x</script>)",
    "[file](file:///etc/passwd)",
    "[relative](/settings)",
  ])("%s stays text", (content) => {
    const container = view(content);
    expect(container.querySelector("a")).toBeNull();
    expect(container.textContent).toBe(content);
  });
});

describe("text", () => {
  it("never reads raw HTML outside code as markup", () => {
    const container = view('<img src=x onerror="alert(1)">\n# <b>title</b>\n> <script>x()</script>\n- <a href="javascript:x">y</a>');
    expect(container.querySelectorAll("img, script, b, a")).toHaveLength(0);
    expect(container.textContent).toContain('<img src=x onerror="alert(1)">');
  });

  it.each([
    ["# Title", "H1", "Title"],
    ["## Sub", "H2", "Sub"],
    ["### Small **not bold**", "H3", "Small **not bold**"],
    ["> quoted *plain*", "BLOCKQUOTE", "quoted *plain*"],
    ["---", "HR", ""],
    [" *** ", "HR", ""],
  ])("%j is a %s", (content, tag, text) => {
    const element = view(content).firstElementChild!.firstElementChild!;
    expect(element.tagName).toBe(tag);
    expect(element.textContent).toBe(text);
  });

  it("indents bullets and numbered items by 8 pixels per leading space", () => {
    view("- top\n  * nested\n 12. twelfth");
    const [top, nested] = screen.getAllByTestId("bullet");
    expect([top.style.marginLeft, top.textContent]).toEqual(["0px", "•top"]);
    expect([nested.style.marginLeft, nested.textContent]).toEqual(["16px", "•nested"]);
    const numbered = screen.getByTestId("numbered");
    expect([numbered.style.marginLeft, numbered.textContent]).toEqual(["8px", "12.twelfth"]);
  });

  it("reads inline marks left to right", () => {
    const paragraph = view("**bold** plain *it* `co*de` __b2__ _i2_ a*b [x](https://e.test)").querySelector("p")!;
    const marks = [...paragraph.children].map((child) => [child.tagName, child.textContent]);
    expect(marks).toEqual([
      ["STRONG", "bold"], ["SPAN", " plain "], ["EM", "it"], ["SPAN", " "], ["CODE", "co*de"], ["SPAN", " "],
      ["STRONG", "b2"], ["SPAN", " "], ["EM", "i2"], ["SPAN", " a*b "], ["A", "x"],
    ]);
  });

  it("keeps an unclosed fence as text and a hash line inside a fence as code", () => {
    const container = view("```js\n# not a heading\n```\n# Heading\n```\nopen");
    expect(container.querySelector("pre code")!.textContent).toBe("# not a heading");
    expect(container.querySelectorAll("h1")).toHaveLength(1);
    expect(container.textContent).toContain("```open");
  });

  it.each([undefined, "", 42, null])("shows nothing for %j", (content) => {
    expect(view(content).innerHTML).toBe("");
  });
});
