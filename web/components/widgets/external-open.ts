import { create } from "zustand";
import { isOpenableUrl, openInBrowser } from "@/lib/bridge";

// An address a widget asks to open waits for the user's yes in the studio's own dialog. One
// request waits at a time; others that come meanwhile are dropped.

export interface ExternalOpenRequest {
  href: string;
  // The widget host that asked, which shows the dialog.
  owner: string;
}

interface ExternalOpenStore {
  pending: ExternalOpenRequest | null;
}

export const useExternalOpenStore = create<ExternalOpenStore>(() => ({ pending: null }));

// Answers whether the request now waits for the user.
export function requestExternalOpen(href: string, owner: string): boolean {
  if (!isOpenableUrl(href)) {
    console.warn("[WidgetRenderer] Refused to open an address that is not http, https or mailto");
    return false;
  }
  if (useExternalOpenStore.getState().pending) return false;
  useExternalOpenStore.setState({ pending: { href, owner } });
  return true;
}

export function answerExternalOpen(open: boolean): void {
  const { pending } = useExternalOpenStore.getState();
  useExternalOpenStore.setState({ pending: null });
  if (open && pending) void openInBrowser(pending.href);
}

// A host that goes away takes its waiting request with it.
export function dropExternalOpen(owner: string): void {
  if (useExternalOpenStore.getState().pending?.owner === owner) useExternalOpenStore.setState({ pending: null });
}
