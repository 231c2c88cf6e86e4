// How the page recognises the desktop shell that hosts it.
export const APP_SCHEME = "marrowdesk-app";
export const APP_PROTOCOL = `${APP_SCHEME}:`;
export const APP_ORIGIN = `${APP_SCHEME}://localhost`;
export const SHELL_GLOBAL = "__MARROWDESK__";
export const DEEP_LINK_SCHEME = "marrowdesk";
