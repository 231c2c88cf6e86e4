import type { ChatTool, ChatOptions, ToolCaller } from "./types";

const TAG = "[API]";

// The tools of the newest `chat` and its project-credential lookup: one shared slot, so calls the
// approval flow makes later are routed the same way.
export class ToolRouting {
  private tools: ChatTool[] = [];
  private projectAuth: ChatOptions["getProjectAuth"];

  constructor(private readonly caller: ToolCaller) {}

  keep(tools: ChatTool[], getProjectAuth: ChatOptions["getProjectAuth"]): void {
    this.tools = tools;
    this.projectAuth = getProjectAuth;
  }

  // Runs a tool on the project that owns it (the first listed tool of that name), else on the
  // active connection.
  async execute(name: string, args: Record<string, unknown>, jwtToken?: string | null, apiKey?: string | null): Promise<unknown> {
    const tool = this.tools.find((t) => t.name === name);
    if (tool?.projectPath) {
      const project = this.projectAuth?.(tool.projectPath);
      const token = project?.jwtToken || jwtToken;
      const key = project?.apiKey || apiKey;
      console.log(TAG, `Routing tool "${name}" to project:`, tool.projectPath);
      return this.caller.callToolOnProject(tool.projectPath, name, args, token, key);
    }
    console.log(TAG, `No project path found for tool "${name}", using the active connection`);
    return this.caller.callTool(name, args, jwtToken, apiKey);
  }
}

// The text of a tool result's first content item, when it has one.
export function firstContentText(result: unknown): string | undefined {
  const content = (result as { content?: unknown })?.content;
  if (!Array.isArray(content) || content.length === 0) return undefined;
  const text = (content[0] as { text?: unknown })?.text;
  return typeof text === "string" ? text : undefined;
}

// The `content` the chat shows for a tool result.
export function resultForChat(result: unknown): { content: string } {
  const first = firstContentText(result);
  if (first !== undefined) return { content: first };
  if (typeof result === "string") return { content: result };
  return { content: JSON.stringify(result) };
}
