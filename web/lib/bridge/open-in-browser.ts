import { BRIDGE_TAG, errorText, invoke, isDesktopShell } from "./shell";

const OPENABLE_PROTOCOLS = new Set(["http:", "https:", "mailto:"]);

// Only web and mail addresses leave the application; anything else could start a local program.
export function isOpenableUrl(url: string): boolean {
  try {
    return OPENABLE_PROTOCOLS.has(new URL(url).protocol);
  } catch {
    return false;
  }
}

function openWindow(url: string): void {
  try {
    window.open(url, "_blank", "noopener,noreferrer");
  } catch (error) {
    console.error(BRIDGE_TAG, "Failed to open a new window:", errorText(error));
  }
}

// Opens a link in the system browser. Never throws.
export async function openInBrowser(url: string): Promise<void> {
  if (!isOpenableUrl(url)) {
    console.error(BRIDGE_TAG, "Refused to open a URL that is not http, https or mailto");
    return;
  }
  if (!isDesktopShell()) {
    openWindow(url);
    return;
  }
  const ways: Array<[string, () => Promise<unknown>]> = [
    ["open_external_url", () => invoke("open_external_url", { url })],
    ["URL opener", () => invoke("plugin:opener|open_url", { url })],
    ["shell open", () => invoke("plugin:shell|open", { path: url })],
  ];
  for (const [name, open] of ways) {
    try {
      await open();
      return;
    } catch (error) {
      console.warn(BRIDGE_TAG, `Opening the URL through ${name} failed:`, errorText(error));
    }
  }
  openWindow(url);
}
