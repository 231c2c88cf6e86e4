import { useChatScreenStore } from "./screen-store";

// The user's answer to a tool call while tool approval is on. One question is shown at a time;
// a second one waits until the first is answered.

let answer: ((allowed: boolean) => void) | null = null;
let queue: Promise<unknown> = Promise.resolve();

export function getToolApproval(toolName: string, args: Record<string, unknown>): Promise<boolean> {
  const asked = queue.then(() => new Promise<boolean>((resolve) => {
    answer = resolve;
    useChatScreenStore.setState({ pendingApproval: { toolName, arguments: args } });
  }));
  queue = asked.catch(() => {});
  return asked;
}

// The dialog's "Allow" (true) and "Deny" (false).
export function answerToolApproval(allowed: boolean): void {
  const resolve = answer;
  answer = null;
  useChatScreenStore.setState({ pendingApproval: null });
  resolve?.(allowed);
}
