import type { ChatMessage } from "@/lib/gateway";

// One conversation, bound to a project folder or (projectPath null) to all connected projects.
export interface ChatTab {
  id: string;
  name: string;
  projectPath: string | null;
  messages: ChatMessage[];
  usedTokens: number;
  createdAt: number;
  lastMessageAt: number;
}

export type ChatAttachment = NonNullable<ChatMessage["file"]>;
