import { invoke, isDesktopShell } from "@/lib/bridge";
import { withBase } from "@/lib/cloud/cloud-service";
import { GATEWAY_PATHS } from "@/lib/cloud/model-gateway";
import type { BannerCheckResult, UpdateInfo } from "./types";
import { compareVersions } from "./versions";

// The running studio's version; "0.0.0" outside the desktop window or when the backend fails.
export async function currentStudioVersion(): Promise<string> {
  if (!isDesktopShell()) return "0.0.0";
  try {
    return await invoke<string>("get_app_version");
  } catch {
    return "0.0.0";
  }
}

// Asks the gateway whether a newer studio exists: the update info, or null when there is nothing
// to offer or the check failed (each failure is logged, none is shown).
export async function checkForStudioUpdates(
  gatewayUrl: string,
  token: string,
  organizationId: string,
): Promise<UpdateInfo | null> {
  try {
    const current = await currentStudioVersion();
    const response = await fetch(withBase(gatewayUrl, GATEWAY_PATHS.updates), {
      headers: {
        Authorization: `Bearer ${token}`,
        "X-Organization-Id": organizationId,
        "X-Studio-Version": current,
        "Content-Type": "application/json",
      },
    });
    if (!response.ok) {
      console.log("[Updater] Failed to check for updates:", response.status);
      return null;
    }
    const info = (await response.json()) as UpdateInfo;
    if (compareVersions(info.version, current) <= 0) {
      console.log("[Updater] Current version is up to date");
      return null;
    }
    console.log("[Updater] Update available:", info.version);
    return info;
  } catch (error) {
    console.log("[Updater] Error checking for updates:", error);
    return null;
  }
}

// The start screen's banner check through the gateway's release lookup: any release other than
// the running version counts as available, an older one too.
export async function checkBannerUpdate(
  gatewayUrl: string,
  token: string,
  organizationId: string | null,
  releaseApiUrl: string,
): Promise<BannerCheckResult> {
  try {
    const response = await fetch(withBase(gatewayUrl, GATEWAY_PATHS.releaseCheck(releaseApiUrl)), {
      headers: { Authorization: `Bearer ${token}`, "X-Organization-Id": organizationId ?? "" },
    });
    if (response.status === 401) return { available: false };
    if (!response.ok) {
      console.log("[API] Gateway update check failed, user requires passing through gateway.");
      return { available: false };
    }
    const release = (await response.json()) as { tag_name: string; html_url: string };
    const latestVersion = release.tag_name.replace(/^v/, "");
    const available = latestVersion !== (await currentStudioVersion());
    return { available, latestVersion, url: release.html_url };
  } catch (error) {
    console.log("[API] Update check failed:", error);
    return { available: false };
  }
}
