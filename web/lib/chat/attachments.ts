import { useStudioStore } from "@/lib/stores";
import type { ChatAttachment } from "./chat-tab";

// A file chosen in the attach picker becomes the attachment that waits for the next message.

export const ATTACHMENT_ACCEPT = "image/*,.pdf,.txt,.md,.json,.csv,.docx";
export const MAX_ATTACHMENT_BYTES = 20971520;
export const ATTACHMENT_TOO_LARGE_TEXT = "Image too large (max 20MB)";

function readAsDataUrl(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error(`Failed to read ${file.name}`));
    reader.readAsDataURL(file);
  });
}

export async function handleFileUpload(file: File | null | undefined): Promise<void> {
  if (!file) return;
  if (file.size > MAX_ATTACHMENT_BYTES) {
    window.alert(ATTACHMENT_TOO_LARGE_TEXT);
    return;
  }
  try {
    const attachment: ChatAttachment = { data: await readAsDataUrl(file), type: file.type, name: file.name };
    useStudioStore.getState().setCurrentFile(attachment);
  } catch (error) {
    console.error("Failed to read the attachment:", error);
    window.alert(`Failed to read ${file.name}`);
  }
}
