import { cleanup, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { CanvasPage } from "@/components/canvas";
import { ThemeProvider } from "@/components/theme";
import { useProjectTabStore, useStudioStore } from "@/lib/stores";

vi.mock("next/navigation", () => ({ useRouter: () => ({ push: vi.fn() }), usePathname: () => "/" }));
// The graph's code never arrives in this file: what the page shows meanwhile is under test.
vi.mock("@/components/canvas/tools-canvas", () => new Promise(() => {}));

beforeEach(() => {
  for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
  useProjectTabStore.setState({ tabs: [], activeTabId: null, project: null, isAllMode: false });
  const tabId = useProjectTabStore.getState().addTab({ name: "p", path: "/p", connectionType: "http", hasWidgets: false, widgetsPort: 0, mcpServerPath: "", lastConnected: "" });
  useProjectTabStore.getState().updateTabConnection(tabId, { isConnected: true });
  useStudioStore.setState({ tools: [{ name: "echo" }], resources: [], prompts: [], loading: { ...useStudioStore.getState().loading, tools: false, resources: false, prompts: false } });
});
afterEach(cleanup);

it("says that the lists are loading while the graph's code is still on its way", async () => {
  render(<ThemeProvider><CanvasPage /></ThemeProvider>);
  const placeholder = await screen.findByTestId("canvas-placeholder");
  expect(within(placeholder).getByText("Loading tools, resources, and prompts...")).toBeTruthy();
});
