import { McpOperations } from "./mcp-operations";

// The interface's one `api` object: the table of connected projects, their connection flows and the
// MCP operations on them.
export class StudioApi extends McpOperations {}

export const api = new StudioApi();
