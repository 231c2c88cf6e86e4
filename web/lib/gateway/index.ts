export { createGatewayClient } from "./client";
export type { GatewayClient } from "./client";
export { chatRequestBody, gatewayHeaders, GATEWAY_UNAUTHORIZED_TEXT, DUPLICATE_CALL_TEXT } from "./chat";
export { buildSystemPrompt, toolBlock, AVAILABLE_TOOLS_MARKER } from "./system-prompt";
export { resultForChat, firstContentText } from "./tool-routing";
export { getStudioUsageStatus, listChatHistory } from "./usage";
export type { ChatHistoryItem } from "./usage";
export * from "./access-errors";
export type * from "./types";
