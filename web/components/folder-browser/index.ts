export { FolderBrowser } from "./folder-browser";
export type { FolderBrowserMode, FolderBrowserProps } from "./folder-browser";
