import type { StudioApi } from "@/lib/api";
import type { ChatMessage, ChatOptions, ChatTool, GatewayClient } from "@/lib/gateway";
import { useStudioStore } from "@/lib/stores";
import { getProjectAuth, type AuthTokens } from "./credentials";
import { languageLabel } from "./languages";
import { useChatScreenStore } from "./screen-store";

// What the chat logic reaches outside itself: the model exchange, the MCP operations and the rule
// that gives a tool's widget address.
export interface ChatDependencies {
  gateway: Pick<GatewayClient, "chat" | "executeToolForChat">;
  api: Pick<StudioApi, "setActiveProject" | "getTools" | "getPrompts" | "executePrompt" | "getConnectedProjects">;
  toolOutputTemplate: (tool: ChatTool) => string | null | undefined;
}

export const conversationTools = () => useStudioStore.getState().tools as ChatTool[];

export const toolNamed = (name: string | undefined) => conversationTools().find((tool) => tool.name === name);

// The widget address of the conversation's tool of that name, when it has one.
export function widgetOf(deps: ChatDependencies, toolName: string): string | null {
  const tool = toolNamed(toolName);
  const uri = tool ? deps.toolOutputTemplate(tool) : null;
  return uri && uri.trim() ? uri : null;
}

export const errorMessage = (error: unknown) => (error instanceof Error ? error.message : String(error));

// The options of every model request of the chat.
export function chatOptions(messages: ChatMessage[], tokens: AuthTokens): ChatOptions {
  const studio = useStudioStore.getState();
  return {
    model: studio.currentModel,
    messages,
    jwtToken: tokens.jwtToken,
    mcpApiKey: tokens.apiKey,
    tools: conversationTools(),
    guardrailsEnabled: studio.guardrailsEnabled,
    systemPrompt: studio.chatSystemPrompt,
    temperature: studio.chatTemperature,
    toolApproval: studio.chatToolApproval,
    timezone: studio.chatTimezone,
    languagePreference: languageLabel(useChatScreenStore.getState().outputLanguage),
    getProjectAuth,
  };
}

export const setRunning = (on: boolean) => useChatScreenStore.getState().setRunning(on);
