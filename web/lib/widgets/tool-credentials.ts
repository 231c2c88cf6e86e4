import { useProjectTabStore, useStudioStore, type ProjectAuth } from "@/lib/stores";

// The token and API key that go with a tool call, in `_meta`.

export interface ToolCredentials {
  token?: string;
  apiKey?: string;
}

const text = (value: unknown) => (typeof value === "string" && value !== "" ? value : undefined);

// The access token of an OAuth state's current token.
export function oauthAccessToken(oauthState: unknown): string | undefined {
  const current = (oauthState as { currentToken?: { access_token?: unknown } | null } | null | undefined)?.currentToken;
  return text(current?.access_token);
}

// The studio-wide OAuth token goes only to the project that obtained it, as its state records.
export function studioOAuthTokenFor(projectPath: string | null | undefined): string | undefined {
  const state = useStudioStore.getState().oauthState;
  if (!projectPath || state.projectPath !== projectPath) return undefined;
  return oauthAccessToken(state);
}

// A tab's bearer token: its own, else its OAuth access token.
export const projectToken = (auth: ProjectAuth | undefined) => text(auth?.jwtToken) ?? oauthAccessToken(auth?.oauthState);

// The credentials of a project's tab.
export function projectCredentials(projectPath: string): ToolCredentials {
  const auth = useProjectTabStore.getState().getAuthForProject(projectPath);
  return { token: projectToken(auth), apiKey: text(auth?.apiKey) };
}

// A widget's call: its project's credentials, else the studio-wide OAuth token of that project (of
// the active tab's without a project).
export function widgetCallCredentials(projectPath: string | null | undefined): ToolCredentials {
  if (!projectPath) return { token: studioOAuthTokenFor(useProjectTabStore.getState().getActiveTab()?.project.path) };
  const own = projectCredentials(projectPath);
  return { token: own.token ?? studioOAuthTokenFor(projectPath), apiKey: own.apiKey };
}

// A call on the active connection: the active tab's credentials, else the studio-wide ones.
export function activeCredentials(): ToolCredentials {
  const tab = useProjectTabStore.getState().getActiveTab();
  const studio = useStudioStore.getState();
  return {
    token: projectToken(tab?.auth) ?? text(studio.jwtToken) ?? studioOAuthTokenFor(tab?.project.path),
    apiKey: text(tab?.auth.apiKey) ?? text(studio.apiKey),
  };
}

// A call from the overview canvas: the studio-wide credentials first. A token a tool returned is
// kept on its project's tab rather than studio-wide, so it stands in before the OAuth token.
export function studioFirstCredentials(): ToolCredentials {
  const tab = useProjectTabStore.getState().getActiveTab();
  const studio = useStudioStore.getState();
  return {
    token: text(studio.jwtToken) ?? text(tab?.auth.jwtToken) ?? studioOAuthTokenFor(tab?.project.path),
    apiKey: text(studio.apiKey),
  };
}
