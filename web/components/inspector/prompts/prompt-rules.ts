import type { ProjectTagged } from "../shared/project-item";
import { jsonText } from "@/lib/text-preview";

export interface PromptArgument {
  name: string;
  description?: string;
  required?: boolean;
}

export interface Prompt extends ProjectTagged {
  name: string;
  title?: string;
  description?: string;
  arguments?: PromptArgument[];
}

export interface PromptMessage {
  role: string;
  content: unknown;
}

export type PromptResult = { description?: string; messages?: PromptMessage[] } | { error: string };

export const promptArguments = (prompt: Prompt): PromptArgument[] => (Array.isArray(prompt.arguments) ? prompt.arguments : []);

// What the search looks in: the name, and the title when there is one.
export const promptSearchTexts = (prompt: Prompt) => [prompt.name, prompt.title];

// The values sent with a run: only the prompt's own declared arguments, whatever was typed for
// other prompts.
export function runArguments(prompt: Prompt, values: Record<string, string>): Record<string, string> {
  const sent: Record<string, string> = {};
  for (const { name } of promptArguments(prompt)) {
    if (Object.hasOwn(values, name)) sent[name] = values[name];
  }
  return sent;
}

export const canRun = (prompt: Prompt, values: Record<string, string>) =>
  promptArguments(prompt).every((arg) => !arg.required || (values[arg.name] ?? "") !== "");

export function messageText(content: unknown): string {
  if (typeof content === "string") return content;
  const text = (content as { text?: unknown } | null | undefined)?.text;
  if (typeof text === "string") return text;
  return jsonText(content);
}

// The whole sequence as text: "[role]", a line feed and the text, messages apart by a blank line.
export const messagesCopyText = (messages: PromptMessage[]) =>
  messages.map((m) => `[${m.role}]\n${messageText(m.content)}`).join("\n\n");
