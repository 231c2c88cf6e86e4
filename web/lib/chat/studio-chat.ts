import { getToolOutputTemplate } from "@/lib/widgets/tool-metadata";
import { api } from "@/lib/api";
import { studioGateway } from "@/lib/gateway";
import { createChatLogic } from "./chat-logic";

// The chat screen's operations over the interface's one `api` object and its gateway client.
export const studioChat = createChatLogic({ gateway: studioGateway, api, toolOutputTemplate: getToolOutputTemplate });
