import { errorMessage, setRunning, type ChatDependencies } from "./chat-context";
import { addToConversation } from "./conversation";
import { useChatScreenStore } from "./screen-store";

// Runs the prompt chosen in the prompt dialog and puts its messages into the conversation.

export const NO_PROMPT_MESSAGES_TEXT = "Prompt executed successfully, but returned no messages.";
export const FOCUS_DELAY_MS = 100;

interface PromptMessage {
  role?: unknown;
  content?: unknown;
}

function messageText(content: unknown): string {
  if (typeof content === "string") return content;
  const text = (content as { text?: unknown } | null | undefined)?.text;
  return typeof text === "string" ? text : JSON.stringify(content) ?? "";
}

export function promptResultText(messages: PromptMessage[]): string {
  return messages.map((m) => `[${String(m.role ?? "").toUpperCase()}]\n${messageText(m.content)}`).join("\n\n");
}

export async function handleExecutePrompt(deps: ChatDependencies): Promise<void> {
  const screen = useChatScreenStore.getState();
  const prompt = screen.selectedPrompt;
  if (!prompt) return;
  const name = String(prompt.name ?? "");
  const args = Object.fromEntries(Object.entries(screen.promptArgs).filter(([, value]) => value !== ""));
  screen.openPrompt(null);
  const entered = Object.keys(args).length > 0;
  addToConversation({ role: "user", content: `Execute prompt: ${name}${entered ? `\nArguments: ${JSON.stringify(args, null, 2)}` : ""}` });
  setRunning(true);
  try {
    const result = await deps.api.executePrompt(name, args);
    const messages = Array.isArray(result?.messages) ? (result.messages as PromptMessage[]) : [];
    addToConversation({ role: "assistant", content: messages.length > 0 ? promptResultText(messages) : NO_PROMPT_MESSAGES_TEXT });
  } catch (error) {
    const reason = error instanceof Error || typeof error === "string" ? errorMessage(error) : "";
    addToConversation({ role: "assistant", content: `Error executing prompt: ${reason || "Unknown error"}` });
  } finally {
    setRunning(false);
    setTimeout(() => useChatScreenStore.getState().focusInput(), FOCUS_DELAY_MS);
  }
}
