import { chatWithGateway } from "./chat";
import { resultForChat, ToolRouting } from "./tool-routing";
import type { ChatOptions, ChatResult, ToolCaller } from "./types";
import { getStudioUsageStatus, listChatHistory } from "./usage";

export interface GatewayClient {
  chat(options: ChatOptions): Promise<ChatResult>;
  chatWithGateway(options: ChatOptions): Promise<ChatResult>;
  executeToolWithRouting(name: string, args: Record<string, unknown>, jwtToken?: string | null, apiKey?: string | null): Promise<unknown>;
  executeToolForChat(name: string, args: Record<string, unknown>, jwtToken?: string | null, apiKey?: string | null): Promise<{ content: string }>;
  getStudioUsageStatus: typeof getStudioUsageStatus;
  listChatHistory: typeof listChatHistory;
}

// The gateway methods of the interface's API object, over the way it calls tools.
export function createGatewayClient(caller: ToolCaller): GatewayClient {
  const routing = new ToolRouting(caller);
  return {
    chat: (options) => {
      routing.keep(options.tools ?? [], options.getProjectAuth);
      return chatWithGateway(routing, options);
    },
    chatWithGateway: (options) => chatWithGateway(routing, options),
    executeToolWithRouting: (name, args, jwtToken, apiKey) => routing.execute(name, args, jwtToken, apiKey),
    executeToolForChat: async (name, args, jwtToken, apiKey) => resultForChat(await routing.execute(name, args, jwtToken, apiKey)),
    getStudioUsageStatus,
    listChatHistory,
  };
}
