import { act, fireEvent, render, screen } from "@testing-library/react";
import type { ReactElement } from "react";
import { describe, expect, it, vi } from "vitest";
import { PromptsPage } from "@/components/inspector/prompts";
import { ResourcesPage } from "@/components/inspector/resources";
import { ThemeProvider } from "@/components/theme";
import { ToolsPage } from "@/components/tools";
import { useStudioStore } from "@/lib/stores";
import { connectServers, withServerPages } from "./support/mcp-servers";
import { setTabs } from "./support/project-tabs";

vi.mock("next/navigation", () => ({ useRouter: () => ({ push: vi.fn() }) }));

// A server with ten thousand items of a list, in pages of a thousand: its page reads every page,
// draws a screenful of rows, whatever the count, and its search finds an item of the last page.

const A = "/work/large";
const COUNT = 10_000;
const PAGE = 1_000;
const numbered = (i: number) => String(i).padStart(5, "0");

interface LongList {
  page: ReactElement;
  method: string;
  reply: (items: unknown[]) => Record<string, unknown>;
  item: (i: number) => Record<string, unknown>;
  rowId: string;
  search: string;
  count: (text: string) => boolean;
}

const LISTS: Array<[string, LongList]> = [
  ["tools", {
    page: <ToolsPage />, method: "tools/list", reply: (tools) => ({ tools }),
    item: (i) => ({ name: `tool_${numbered(i)}`, description: `Tool ${i}`, inputSchema: { type: "object" } }),
    rowId: "tool-row", search: "Search tools...", count: (text) => text === String(COUNT),
  }],
  ["resources", {
    page: <ResourcesPage />, method: "resources/list", reply: (resources) => ({ resources }),
    item: (i) => ({ uri: `scale://resource/${numbered(i)}`, name: `resource_${numbered(i)}`, mimeType: "text/plain" }),
    rowId: "resource-row", search: "Search resources...", count: (text) => text === `${COUNT} ITEMS`,
  }],
  ["prompts", {
    page: <PromptsPage />, method: "prompts/list", reply: (prompts) => ({ prompts }),
    item: (i) => ({ name: `prompt_${numbered(i)}` }),
    rowId: "prompt-row", search: "Search prompts...", count: (text) => text === `${COUNT} ITEMS`,
  }],
];

const advance = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));
const rowTexts = (id: string) => screen.queryAllByTestId(id).map((row) => row.textContent ?? "");

describe("a long list of a server's items", () => {
  withServerPages(() => useStudioStore.setState({ tools: [], resources: [], prompts: [] }));

  it.each(LISTS)("%s: reads every page, draws only the rows in view and finds an item of the last page by its search", async (_name, list) => {
    const items = Array.from({ length: COUNT }, (_, i) => list.item(i));
    const page = ({ cursor }: Record<string, unknown>) => {
      const start = Number(cursor ?? 0);
      return { ...list.reply(items.slice(start, start + PAGE)), ...(start + PAGE < COUNT ? { nextCursor: String(start + PAGE) } : {}) };
    };
    await connectServers({ [A]: { [list.method]: page } });
    setTabs([{ path: A }]);
    render(<ThemeProvider>{list.page}</ThemeProvider>);
    await advance();
    expect(screen.getAllByText((_, element) => list.count(element?.textContent ?? "") && element!.children.length === 0).length).toBeGreaterThan(0);
    const drawn = rowTexts(list.rowId);
    expect(drawn.length).toBeGreaterThan(5);
    expect(drawn.length).toBeLessThan(60);
    expect(drawn[0]).toContain("00000");

    fireEvent.change(screen.getByRole("textbox", { name: list.search }), { target: { value: "_09999" } });
    await advance();
    expect(rowTexts(list.rowId)).toHaveLength(1);
    expect(rowTexts(list.rowId)[0]).toContain("09999");
  });
});
