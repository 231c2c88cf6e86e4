// The records the chat keeps and exchanges with the model gateway.

export interface ToolCallRecord {
  id: string;
  name: string;
  arguments: Record<string, unknown>;
  result?: unknown;
  // Set when the call failed or the server marked its reply as an error.
  isError?: boolean;
}

export interface ChatMessage {
  role: "user" | "assistant" | "tool" | "system";
  content: string;
  toolCalls?: ToolCallRecord[];
  toolCallId?: string;
  toolName?: string;
  file?: { data: string; type: string; name: string };
}

// An MCP tool as `tools/list` gives it, plus its project when it came from a known one.
export interface ChatTool {
  name: string;
  description?: string;
  inputSchema?: Record<string, unknown>;
  projectPath?: string;
  projectId?: string;
  projectName?: string;
  widgetsPort?: number;
  [field: string]: unknown;
}

export interface ChatResult {
  message: ChatMessage;
  response?: string;
  toolCalls?: ToolCallRecord[];
  toolResults?: ChatMessage[];
  pendingToolApproval?: boolean;
  usage?: unknown;
}

export interface ProjectCredentials {
  jwtToken?: string | null;
  apiKey?: string | null;
}

export interface ChatOptions {
  model: string;
  messages: ChatMessage[];
  tools?: ChatTool[];
  jwtToken?: string | null;
  mcpApiKey?: string | null;
  guardrailsEnabled?: boolean;
  systemPrompt?: string;
  temperature?: number;
  toolApproval?: boolean;
  timezone?: string;
  languagePreference?: string;
  getProjectAuth?: (projectPath: string) => ProjectCredentials | null | undefined;
}

// How a tool call reaches an MCP server: on a named project's connection, or on the active one.
// Both put the credentials into the call's `_meta` and answer the `tools/call` result.
export interface ToolCaller {
  callToolOnProject(projectPath: string, name: string, args: Record<string, unknown>, jwtToken?: string | null, apiKey?: string | null): Promise<unknown>;
  callTool(name: string, args: Record<string, unknown>, jwtToken?: string | null, apiKey?: string | null): Promise<unknown>;
}
