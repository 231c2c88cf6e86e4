export { AuthenticationScreen, authProjects } from "./authentication-screen";
export { AuthorizationCallbackScreen, RETURN_TO_AUTH_MS } from "./callback-screen";
export { projectTabs, projectTabsWithRecent, oauthTabOf } from "./oauth-tabs";
