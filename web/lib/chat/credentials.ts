import type { ChatTool, ProjectCredentials } from "@/lib/gateway";
import { oauthAccessToken } from "@/lib/widgets/tool-credentials";
import { useProjectTabStore, useStudioStore } from "@/lib/stores";
import { conversationProject } from "./conversation";

// The credentials the chat's tool calls carry, and where a token captured from a tool result goes.

export interface AuthTokens {
  jwtToken: string | null;
  apiKey: string | null;
}

// Tokens captured for projects that have no project tab, in memory only.
const capturedTokens = new Map<string, string>();

// For the given project, else the conversation's: that project's tab decides, also when it holds
// nothing; without a project or a tab the studio-wide credentials are used.
export function getAuthTokens(projectPath?: string | null): AuthTokens {
  const path = projectPath ?? conversationProject();
  if (path) {
    const tab = useProjectTabStore.getState().getTabByProjectPath(path);
    if (tab) return { jwtToken: tab.auth.jwtToken || oauthAccessToken(tab.auth.oauthState) || null, apiKey: tab.auth.apiKey || null };
    const captured = capturedTokens.get(path);
    if (captured) return { jwtToken: captured, apiKey: useStudioStore.getState().apiKey };
  }
  const { jwtToken, apiKey } = useStudioStore.getState();
  return { jwtToken, apiKey };
}

// The lookup `chat` uses to route a tool call with its project's own credentials.
export function getProjectAuth(projectPath: string): ProjectCredentials | undefined {
  const tab = useProjectTabStore.getState().getTabByProjectPath(projectPath);
  if (tab) return { jwtToken: tab.auth.jwtToken, apiKey: tab.auth.apiKey };
  const captured = capturedTokens.get(projectPath);
  return captured ? { jwtToken: captured } : undefined;
}

// A token from a tool's result belongs to that tool's project; the studio-wide slot takes it only
// for a tool without a project.
export function captureToken(token: string, tool: ChatTool | undefined): void {
  const path = tool?.projectPath;
  if (!path) {
    useStudioStore.getState().setJwtToken(token);
    return;
  }
  const projects = useProjectTabStore.getState();
  const tab = projects.getTabByProjectPath(path);
  if (tab) projects.updateTabAuth(tab.id, { jwtToken: token });
  else capturedTokens.set(path, token);
}

export function forgetCapturedTokens(): void {
  capturedTokens.clear();
}
