// A deep-link return reaches the page three ways: the backend's event, the window event of the same
// name that the backend's script dispatches, and the entry it stores for a page that was not
// listening yet (checked at once and again shortly after the window regains focus).
import { isDesktopShell, listen } from "./shell";

const FOCUS_RECHECK_MS = 100;

export interface DeepLinkCallbackSources<T> {
  event: string;
  deliver: (payload: T) => void;
  checkPending: () => void;
  // Outside the desktop shell there is no backend event to listen to.
  onNoBackend?: () => void;
  onListenFailed?: (failure: unknown) => void;
}

// Listens on all three; the returned function stops listening.
export function watchDeepLinkCallbacks<T>(sources: DeepLinkCallbackSources<T>): () => void {
  const { event, deliver, checkPending } = sources;
  let stopBackend: (() => void) | null = null;
  let stopped = false;
  if (isDesktopShell()) {
    const listening = listen<T>(event, (payload) => payload && deliver(payload)).then((stop) => {
      if (stopped) stop();
      else stopBackend = stop;
    });
    if (sources.onListenFailed) void listening.catch(sources.onListenFailed);
  } else {
    sources.onNoBackend?.();
  }
  const onWindowEvent = (windowEvent: Event) => {
    const detail = (windowEvent as CustomEvent<T | null>).detail;
    if (detail) deliver(detail);
  };
  const timers = new Set<ReturnType<typeof setTimeout>>();
  const onFocus = () => {
    const timer = setTimeout(() => {
      timers.delete(timer);
      checkPending();
    }, FOCUS_RECHECK_MS);
    timers.add(timer);
  };
  window.addEventListener(event, onWindowEvent);
  window.addEventListener("focus", onFocus);
  checkPending();
  return () => {
    stopped = true;
    stopBackend?.();
    window.removeEventListener(event, onWindowEvent);
    window.removeEventListener("focus", onFocus);
    timers.forEach(clearTimeout);
  };
}
