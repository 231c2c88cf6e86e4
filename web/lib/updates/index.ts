export type { UpdateInfo, BannerCheckResult } from "./types";
export { compareVersions } from "./versions";
export { isUpdatePostponed, postponeUpdate, shouldShowUpdate, POSTPONE_KEY, POSTPONE_MS } from "./postponement";
export { formatBytes } from "./format-bytes";
export { downloadAndInstallUpdate, progressChannelEvent } from "./install";
export type { ProgressCallback } from "./install";
export { checkForStudioUpdates, checkBannerUpdate, currentStudioVersion } from "./gateway-checks";
