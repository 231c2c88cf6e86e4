export { api, StudioApi } from "./studio-api";
export type { ProjectConnection, ConnectOptions } from "./connection-flow";
export { INITIALIZE_PARAMS, PREFERRED_WIDGETS_PORT } from "./connection-flow";
export type { ListOptions, ToolTaskOptions } from "./mcp-operations";
export { HEALTH_URI } from "./mcp-operations";
export { projectNameOfKey, lastPathSegment, httpBaseUrl, STDIO_KEY_PREFIX, HTTP_KEY_PREFIX } from "./connection-keys";
export { withCredentials } from "./project-items";
export { loadServerList } from "./server-lists";
export type { ServerList } from "./server-lists";
