"use client";
import { CircleCheck, CircleX, LoaderCircle, X } from "lucide-react";
import { lastPathSegment } from "@/lib/api/connection-keys";
import type { ReloadCard, ReloadStatus } from "@/lib/hot-reload/reload-cards";

const TITLES: Record<ReloadStatus, string> = {
  pending: "Files Changed",
  reloading: "Reloading...",
  success: "Reloaded",
  error: "Reload Failed",
};

const TINTS: Record<ReloadStatus, string> = {
  pending: "border-black/10 bg-background dark:border-white/15",
  reloading: "border-black/10 bg-background dark:border-white/15",
  success: "border-green-500/40 bg-green-500/10",
  error: "border-red-500/40 bg-red-500/10",
};

function StatusIcon({ status }: { status: ReloadStatus }) {
  if (status === "reloading") return <LoaderCircle aria-hidden className="h-4 w-4 animate-spin" />;
  if (status === "error") return <CircleX aria-hidden className="h-4 w-4 text-red-500" />;
  return <CircleCheck aria-hidden className={status === "success" ? "h-4 w-4 text-green-600" : "h-4 w-4"} />;
}

function filesLine(files: string[]): string | null {
  if (files.length === 0) return null;
  return files.length === 1 ? lastPathSegment(files[0]) : `${files.length} files changed`;
}

// The reload cards in the bottom-right corner, above the page.
export function ReloadCardList({ cards, onClose, onRetry }: {
  cards: ReloadCard[];
  onClose: (serial: number) => void;
  onRetry: (serial: number) => void;
}) {
  return (
    <div className="fixed bottom-4 right-4 z-50 flex w-full max-w-md flex-col gap-2">
      {cards.map((card) => {
        const files = filesLine(card.changedFiles);
        return (
          <div key={card.serial} role="status" data-status={card.status} className={`rounded-lg border p-3 text-sm shadow-lg ${TINTS[card.status]}`}>
            <div className="flex items-center gap-2">
              <StatusIcon status={card.status} />
              <span className="flex-1 font-medium">{TITLES[card.status]}</span>
              <button type="button" aria-label="Close" onClick={() => onClose(card.serial)} className="opacity-60 hover:opacity-100">
                <X aria-hidden className="h-4 w-4" />
              </button>
            </div>
            <p className="mt-1 text-muted">{card.projectName}</p>
            {files && <p className="mt-1 truncate font-mono text-xs">{files}</p>}
            {card.status === "error" && (
              <>
                <p className="mt-2 break-words text-red-600 dark:text-red-400">{card.error}</p>
                <button type="button" onClick={() => onRetry(card.serial)} className="mt-2 rounded border border-current px-2 py-0.5 text-xs">
                  Retry
                </button>
              </>
            )}
          </div>
        );
      })}
    </div>
  );
}
