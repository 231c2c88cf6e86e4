// The interface's one road to the backend.
export { isDesktopShell, invoke, listen, errorText } from "./shell";
export type { ShellInterface } from "./shell";
export { useHomeFolder, useIsDesktopShell, useOAuthRedirectUri, DESKTOP_OAUTH_REDIRECT_URI } from "./hooks";
export { openInBrowser, isOpenableUrl } from "./open-in-browser";
export { storeOAuthCallback, getPendingOAuthCallback, dropPendingOAuthCallback, PENDING_OAUTH_CALLBACK_KEY } from "./oauth-callback";
export type { OAuthCallbackParams, PendingOAuthCallback } from "./oauth-callback";
export * from "./commands";
export * from "./subscriptions";
export type * from "./types";
export { loadSecrets, getSecret, setSecret, deleteSecret, clearSecrets, SECRETS_TAG } from "./secrets";
export { followDownload, DOWNLOAD_FAILED_EVENT, DOWNLOAD_FINISHED_EVENT, DOWNLOAD_WORD_MS } from "./downloads";
export type { DownloadOutcome } from "./downloads";
