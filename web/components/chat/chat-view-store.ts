import { create } from "zustand";
import type { ChatHistoryItem } from "@/lib/gateway";
import { DEFAULT_CUSTOM_HEIGHT, DEFAULT_CUSTOM_WIDTH } from "./customize/customize-rules";

// How the chat screen is laid out; none of it is persisted.

export type ChatViewMode = "desktop" | "tablet" | "mobile" | "custom";

export interface ChatViewStore {
  viewMode: ChatViewMode;
  customWidth: number;
  customHeight: number;
  opsFlowOpen: boolean;
  history: ChatHistoryItem[] | null;
  modelAccessDialog: { isOpen: boolean; cachedModel: string } | null;
}

export const useChatViewStore = create<ChatViewStore>(() => ({
  viewMode: "desktop",
  customWidth: DEFAULT_CUSTOM_WIDTH,
  customHeight: DEFAULT_CUSTOM_HEIGHT,
  opsFlowOpen: false,
  history: null,
  modelAccessDialog: null,
}));

export const FRAME_SIZES: Record<Exclude<ChatViewMode, "desktop" | "custom">, { width: number; height: number }> = {
  tablet: { width: 768, height: 1024 },
  mobile: { width: 375, height: 812 },
};

// The frame of a view mode, or null for the full width.
export function frameOf(view: Pick<ChatViewStore, "viewMode" | "customWidth" | "customHeight">) {
  if (view.viewMode === "desktop") return null;
  if (view.viewMode === "custom") return { width: view.customWidth, height: view.customHeight };
  return FRAME_SIZES[view.viewMode];
}
