// The system text the studio puts in front of every conversation.

export interface PromptTool {
  name: string;
  description?: string;
}

export interface SystemPromptOptions {
  tools: PromptTool[];
  guardrailsEnabled: boolean;
  systemPrompt?: string;
  timezone?: string;
  languagePreference?: string;
}

export const AVAILABLE_TOOLS_MARKER = "**AVAILABLE TOOLS:**";

export function toolBlock(tools: PromptTool[]): string {
  if (tools.length === 0) return "";
  return [
    `You are an intelligent AI assistant with access to ${tools.length} powerful tools via MCP (Model Context Protocol). Your goal is to help users by using these tools effectively.`,
    "",
    "**CORE PRINCIPLES:**",
    "1. **Use Tools Proactively**: When a user asks to perform an action, search, calculate, or retrieve data - USE THE AVAILABLE TOOLS immediately.",
    "",
    "2. **Tool Usage Examples**:",
    '   - "Show me pizza map" → Call show_pizza_map tool',
    '   - "Search flights" → Call search_flights tool',
    '   - "Calculate X" → Look for calculator tool and use it',
    "   - Any action request → Look for matching tool and use it",
    "",
    "3. **Always Present Results**: After calling ANY tool, present the results clearly to the user.",
    "",
    "4. **Be Direct**: Don't ask for clarification when you have the tools to help. Just use them!",
    "",
    "5. **NEVER Make Duplicate Calls**: Call each tool ONLY ONCE per request. Do NOT call the same tool multiple times with the same or similar parameters. If you need to show multiple results, call the tool once and present all results together.",
    "",
    AVAILABLE_TOOLS_MARKER,
    ...tools.map((tool) => `- ${tool.name}: ${tool.description || "No description"}`),
    "",
    "Remember: You have real, functional tools - USE THEM! After calling a tool, ALWAYS show the results to the user clearly. NEVER call the same tool multiple times.",
  ].join("\n");
}

function combine(block: string, userPrompt: string, guardrailsEnabled: boolean): string {
  const trimmed = userPrompt.trim();
  if (guardrailsEnabled && block) {
    if (!trimmed) return block;
    const marker = block.indexOf(AVAILABLE_TOOLS_MARKER);
    if (marker < 0) return `${userPrompt}\n\n${block}`;
    return `${block.slice(0, marker)}${userPrompt}\n\n${block.slice(marker)}`;
  }
  return trimmed ? userPrompt : block;
}

// The system text, or "" when there is none.
export function buildSystemPrompt(options: SystemPromptOptions): string {
  const text = combine(toolBlock(options.tools), options.systemPrompt ?? "", options.guardrailsEnabled);
  if (!text) return "";
  const context = [
    options.timezone ? `User's timezone: ${options.timezone}.` : "",
    options.languagePreference ? `Reply in ${options.languagePreference}.` : "",
  ].filter(Boolean);
  return context.length ? `${text}\n\n${context.join(" ")}` : text;
}
