import { beforeEach, describe, expect, it } from "vitest";
import { getAuthTokens, getProjectAuth, useChatTabStore } from "@/lib/chat";
import { useProjectTabStore, useStudioStore, type ProjectAuth } from "@/lib/stores";

const PROJECT = "/work/projects/weather";

function projectTab(auth: ProjectAuth) {
  const id = useProjectTabStore.getState().addTab({ name: "weather", path: PROJECT, hasWidgets: false, widgetsPort: 0, mcpServerPath: PROJECT, lastConnected: "" });
  useProjectTabStore.getState().updateTabAuth(id, auth);
}

beforeEach(() => {
  useProjectTabStore.setState({ tabs: [], activeTabId: null, project: null });
  useChatTabStore.setState({ tabs: [], activeTabId: null });
  useStudioStore.setState({ jwtToken: "studio-jwt", apiKey: "studio-key" });
});

describe("credentials of the chat's tool calls", () => {
  it.each([
    { name: "no project: the studio's", tab: null, path: null, tokens: { jwtToken: "studio-jwt", apiKey: "studio-key" } },
    { name: "a project without a tab: the studio's", tab: null, path: PROJECT, tokens: { jwtToken: "studio-jwt", apiKey: "studio-key" } },
    { name: "the tab's own record", tab: { jwtToken: "tab-jwt", apiKey: "tab-key" }, path: PROJECT, tokens: { jwtToken: "tab-jwt", apiKey: "tab-key" } },
    { name: "the tab's OAuth token", tab: { oauthState: { currentToken: { access_token: "oauth-at" } } }, path: PROJECT, tokens: { jwtToken: "oauth-at", apiKey: null } },
    { name: "an empty tab record decides too", tab: {}, path: PROJECT, tokens: { jwtToken: null, apiKey: null } },
  ])("$name", ({ tab, path, tokens }) => {
    if (tab) projectTab(tab);
    expect(getAuthTokens(path)).toEqual(tokens);
  });

  it("uses the conversation's project when none is given", () => {
    projectTab({ jwtToken: "tab-jwt" });
    useChatTabStore.getState().createTab(PROJECT);
    expect(getAuthTokens()).toEqual({ jwtToken: "tab-jwt", apiKey: null });
    expect(getProjectAuth(PROJECT)).toEqual({ jwtToken: "tab-jwt", apiKey: undefined });
    expect(getProjectAuth("/elsewhere")).toBeUndefined();
  });
});
