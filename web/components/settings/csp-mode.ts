import { errorText, invoke, isDesktopShell } from "@/lib/bridge/shell";

// The strict content-security mode: read from and written to the backend's settings file, and put
// in force by reloading with "csp=strict" in the query.

export type CspMode = "permissive" | "strict";

// "strict" only when the backend says so; any other answer or a failure is permissive.
export async function readCspMode(): Promise<CspMode> {
  try {
    return (await invoke<unknown>("get_csp_mode")) === "strict" ? "strict" : "permissive";
  } catch {
    return "permissive";
  }
}

// The address to reload at: the same path with `csp` set to "strict" or removed, other parameters kept.
export function cspReloadUrl(href: string, strict: boolean): string {
  const url = new URL(href);
  if (strict) url.searchParams.set("csp", "strict");
  else url.searchParams.delete("csp");
  const query = url.searchParams.toString();
  return url.pathname + (query ? `?${query}` : "") + url.hash;
}

// Stores the mode, then reloads; on failure logs and reports false (the switch stays).
export async function switchCspMode(strict: boolean, reload: (url: string) => void): Promise<boolean> {
  try {
    await invoke("set_csp_mode", { mode: strict ? "strict" : "permissive" });
  } catch (error) {
    console.error("Failed to set CSP mode:", errorText(error));
    return false;
  }
  reload(cspReloadUrl(window.location.href, strict));
  return true;
}

// The studio's port: the page address's (3000 without one), then the shell's when it answers one.
export async function readStudioPort(): Promise<number> {
  const own = Number(window.location.port) || 3000;
  if (!isDesktopShell()) return own;
  try {
    const port = await invoke<unknown>("get_studio_port");
    return typeof port === "number" && port > 0 ? port : own;
  } catch {
    return own;
  }
}
