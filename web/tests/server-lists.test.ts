import { describe, expect, it } from "vitest";
import { loadServerList, type ServerList } from "@/lib/api";
import { useProjectTabStore, useStudioStore } from "@/lib/stores";
import { connectServers, withServerPages } from "./support/mcp-servers";

const A = "/work/alpha";
const B = "/work/beta";

const names = (list: ServerList) => (useStudioStore.getState()[list] as Array<{ name: string }>).map((item) => item.name);

describe("loading a server list into the studio store", () => {
  withServerPages(() => {
    useStudioStore.setState({ tools: [], resources: [], prompts: [] });
    useProjectTabStore.setState({ isAllMode: false });
  });

  it.each(["tools", "resources", "prompts"] as const)("%s: the active project's, every project's in all-projects mode, kept when the server fails", async (list) => {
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

    useProjectTabStore.setState({ isAllMode: true });
    await loadServerList(list);
    expect(names(list).sort()).toEqual(["from-alpha", "from-beta"]);

    useProjectTabStore.setState({ isAllMode: false });
    failing = true;
    const loading = loadServerList(list);
    expect(useStudioStore.getState().loading[list]).toBe(true);
    // The failure comes back for the page to show.
    expect(await loading).toContain("list refused");
    expect(names(list).sort()).toEqual(["from-alpha", "from-beta"]);
    expect(useStudioStore.getState().loading[list]).toBe(false);
    expect(console.error).toHaveBeenCalledWith(`Failed to load ${list}:`, expect.stringContaining("list refused"));
  });
});
