// The gateway's answer about a newer studio release.
export interface UpdateInfo {
  version: string;
  forceUpdate: boolean;
  notes?: string;
  releaseUrl: string;
}

// What the start screen's banner check found.
export interface BannerCheckResult {
  available: boolean;
  latestVersion?: string;
  url?: string;
}
