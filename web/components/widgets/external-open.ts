import { create } from "zustand";
import { isOpenableUrl, openInBrowser } from "@/lib/bridge";

// An address a widget asks to open waits for the user's yes in the studio's own dialog. One
// request waits at a time; others that come meanwhile are dropped. Once the user says no, the
// asking host's further requests are dropped too, until its widget loads again, so that a widget
// cannot bring the dialog back without end.

export interface ExternalOpenRequest {
  href: string;
  // The widget host that asked, which shows the dialog.
  owner: string;
}

interface ExternalOpenStore {
  pending: ExternalOpenRequest | null;
}

export const useExternalOpenStore = create<ExternalOpenStore>(() => ({ pending: null }));

// Hosts whose widget the user declined to open an address for.
const declined = new Set<string>();

// Answers whether the request now waits for the user.
export function requestExternalOpen(href: string, owner: string): boolean {
  if (!isOpenableUrl(href)) {
    console.warn("[WidgetRenderer] Refused to open an address that is not http, https or mailto");
    return false;
  }
  if (declined.has(owner)) {
    console.warn("[WidgetRenderer] Dropped an address request of a widget whose request was declined");
    return false;
  }
  if (useExternalOpenStore.getState().pending) return false;
  useExternalOpenStore.setState({ pending: { href, owner } });
  return true;
}

export function answerExternalOpen(open: boolean): void {
  const { pending } = useExternalOpenStore.getState();
  useExternalOpenStore.setState({ pending: null });
  if (!pending) return;
  if (open) void openInBrowser(pending.href);
  else declined.add(pending.owner);
}

// A host whose widget loads again (a new result, another tool) may ask again.
export function allowExternalOpenAgain(owner: string): void {
  declined.delete(owner);
}

// A host that goes away takes its waiting request and its refusal with it.
export function dropExternalOpen(owner: string): void {
  declined.delete(owner);
  if (useExternalOpenStore.getState().pending?.owner === owner) useExternalOpenStore.setState({ pending: null });
}
