"use client";
import { useEffect, useState } from "react";
import { openInBrowser } from "@/lib/bridge";
import type { BannerCheckResult } from "@/lib/updates";

interface UpdateBannerProps {
  check: () => Promise<BannerCheckResult>;
  openUrl?: (url: string) => void;
}

// The start screen's banner: shown when the check found a release other than the running one (newer or not).
export function UpdateBanner({ check, openUrl = (url) => void openInBrowser(url) }: UpdateBannerProps) {
  const [result, setResult] = useState<BannerCheckResult | null>(null);
  useEffect(() => {
    let live = true;
    check().then((found) => live && setResult(found));
    return () => {
      live = false;
    };
  }, [check]);
  if (!result?.available || !result.url) return null;
  const url = result.url;
  return (
    <div className="rounded-md border p-3 text-sm" role="status">
      <strong>Update Available</strong> Version {result.latestVersion} is now available.{" "}
      <button type="button" className="underline" onClick={() => openUrl(url)}>
        view releases
      </button>
    </div>
  );
}
