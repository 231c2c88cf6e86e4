import { api } from "@/lib/api";
import { createGatewayClient } from "./client";

// The gateway methods over the interface's one `api` object: tool calls reach the connected projects.
export const studioGateway = createGatewayClient(api);
