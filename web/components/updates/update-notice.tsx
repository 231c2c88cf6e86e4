"use client";

interface UpdateNoticeProps {
  version: string;
  onLater: () => void;
  onUpdate: () => void;
  onClose: () => void;
}

// The corner notice of an optional update.
export function UpdateNotice({ version, onLater, onUpdate, onClose }: UpdateNoticeProps) {
  return (
    <div className="fixed bottom-4 right-4 z-50 w-80 rounded-lg border bg-background p-4 shadow-lg" role="status">
      <div className="flex items-start justify-between gap-2">
        <h3 className="text-sm font-semibold">Update Available</h3>
        <button type="button" aria-label="Close" onClick={onClose} className="text-muted">
          ×
        </button>
      </div>
      <p className="mt-1 text-sm">
        Version {version} is ready to install
      </p>
      <div className="mt-3 flex justify-end gap-2">
        <button type="button" onClick={onLater} className="rounded px-3 py-1 text-sm">
          Later
        </button>
        <button type="button" onClick={onUpdate} className="rounded bg-accent px-3 py-1 text-sm text-white">
          Update
        </button>
      </div>
    </div>
  );
}
