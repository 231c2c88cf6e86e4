import { withBase } from "@/lib/cloud/cloud-service";
import { GATEWAY_PATHS } from "@/lib/cloud/model-gateway";
import { useStudioStore, type StudioUsageStatus } from "@/lib/stores";
import { gatewayHeaders } from "./headers";

export interface ChatHistoryItem {
  id: string;
  title: string;
  status: "success" | "warning" | "error" | "neutral";
  createdAt: number;
  projectPath: string | null;
}

const STATUSES = new Set(["success", "warning", "error", "neutral"]);

// Usage status of the selected organization, or null (never throws).
export async function getStudioUsageStatus(): Promise<StudioUsageStatus | null> {
  const { tinselGateToken, currentOrganizationId, gatewayUrl } = useStudioStore.getState();
  if (!tinselGateToken || !currentOrganizationId) return null;
  try {
    const response = await fetch(withBase(gatewayUrl, GATEWAY_PATHS.usageStatus), { headers: gatewayHeaders() });
    if (!response.ok) {
      console.error("[API] Failed to fetch studio usage status:", response.status);
      return null;
    }
    const reply = (await response.json()) as { success?: unknown; data?: StudioUsageStatus };
    return reply?.success === true && reply.data ? reply.data : null;
  } catch (error) {
    console.error("[API] Error fetching studio usage status:", error instanceof Error ? error.message : String(error));
    return null;
  }
}

function historyItem(entry: Record<string, unknown>): ChatHistoryItem {
  const status = entry.status;
  const first = (...values: unknown[]) => values.find((v) => v !== undefined && v !== null && v !== "");
  return {
    id: String(entry.id),
    title: String(first(entry.title, entry.name) ?? "Chat"),
    status: typeof status === "string" && STATUSES.has(status) ? (status as ChatHistoryItem["status"]) : "neutral",
    createdAt: Number(first(entry.created_at, entry.createdAt) ?? 0),
    projectPath: (first(entry.project_path, entry.projectPath) as string | undefined) ?? null,
  };
}

// The organization's chat history, or null (never throws).
export async function listChatHistory(): Promise<ChatHistoryItem[] | null> {
  const { tinselGateToken, currentOrganizationId, gatewayUrl } = useStudioStore.getState();
  if (!gatewayUrl || !tinselGateToken || !currentOrganizationId) return null;
  try {
    const response = await fetch(withBase(gatewayUrl, GATEWAY_PATHS.chats), { headers: gatewayHeaders() });
    if (!response.ok) return null;
    const reply = await response.json();
    const list = Array.isArray(reply) ? reply : (reply?.data ?? reply?.chats ?? reply);
    if (!Array.isArray(list)) return null;
    return list.map((entry) => historyItem((entry ?? {}) as Record<string, unknown>));
  } catch {
    return null;
  }
}
