"use client";
import { useState } from "react";
import { isDesktopShell, openInBrowser } from "@/lib/bridge";
import { downloadAndInstallUpdate, formatBytes, type UpdateInfo } from "@/lib/updates";

interface UpdateDialogProps {
  info: UpdateInfo;
  onRemindLater: () => void;
  install?: typeof downloadAndInstallUpdate;
  openReleasePage?: (url: string) => void;
}

const FORCE_MARKER = /\[FORCE_UPDATE\]/g;

// The notes without the forced-update marker: their first 10 lines.
export function noteLines(notes: string): string[] {
  return notes.replace(FORCE_MARKER, "").split(/\r?\n/).slice(0, 10);
}

// The modal update dialog: forced or optional, the notes, the download's progress and failures.
export function UpdateDialog({
  info,
  onRemindLater,
  install = downloadAndInstallUpdate,
  openReleasePage = (url) => void openInBrowser(url),
}: UpdateDialogProps) {
  const [installing, setInstalling] = useState(false);
  const [progress, setProgress] = useState<{ downloaded: number; total: number | null }>({ downloaded: 0, total: null });
  const [error, setError] = useState<string | null>(null);
  const forced = info.forceUpdate;

  const update = async () => {
    if (!isDesktopShell()) {
      openReleasePage(info.releaseUrl);
      return;
    }
    setError(null);
    setInstalling(true);
    try {
      await install((downloaded, total) => setProgress({ downloaded, total }));
    } catch (failure) {
      console.error("[UpdateDialog] Update failed:", failure);
      const message = failure instanceof Error ? failure.message : "";
      setError(message || "Failed to install update");
      setInstalling(false);
    }
  };

  const percent = progress.total ? Math.floor((progress.downloaded / progress.total) * 100) : 0;
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/50" role="dialog" aria-modal="true">
      <div className="w-[28rem] rounded-lg bg-background p-6 shadow-xl">
        <h2 className="text-lg font-semibold">{forced ? "Update Required" : "Update Available"}</h2>
        <p className="text-sm text-muted">Version {info.version}</p>
        {forced && <p className="mt-3 text-sm">This update is required to continue using Marrowdesk. Please update now.</p>}
        {info.notes && (
          <div className="mt-3">
            <h3 className="text-sm font-medium">What&apos;s New</h3>
            {noteLines(info.notes).map((line, i) => (
              <p key={i} className="text-sm">
                {line}
              </p>
            ))}
          </div>
        )}
        {installing && (
          <div className="mt-3">
            <p className="text-sm">Downloading...</p>
            <p className="text-sm" data-testid="update-size">
              {formatBytes(progress.downloaded)}
              {progress.total !== null && ` / ${formatBytes(progress.total)}`}
            </p>
            <div className="h-2 w-full rounded bg-muted">
              <div className="h-2 rounded bg-accent" role="progressbar" aria-valuenow={percent} style={{ width: `${percent}%` }} />
            </div>
            <p className="text-xs text-muted">The app will restart automatically after the update is installed.</p>
          </div>
        )}
        {error && (
          <div className="mt-3 text-sm">
            <p className="text-red-600">{error}</p>
            <p>You can also download the update manually from the release page.</p>
          </div>
        )}
        <div className="mt-4 flex justify-end gap-2">
          {!forced && !installing && (
            <button type="button" onClick={onRemindLater} className="rounded px-3 py-1 text-sm">
              Remind Later
            </button>
          )}
          {error && (
            <button type="button" onClick={() => openReleasePage(info.releaseUrl)} className="rounded px-3 py-1 text-sm">
              Manual
            </button>
          )}
          <button
            type="button"
            onClick={update}
            disabled={installing}
            className="rounded bg-accent px-3 py-1 text-sm text-white disabled:opacity-50"
          >
            {installing ? "Installing..." : error ? "Try Again" : "Update Now"}
          </button>
        </div>
      </div>
    </div>
  );
}
