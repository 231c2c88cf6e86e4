"use client";
import { useEffect } from "react";
import { isDesktopShell } from "@/lib/bridge/shell";
import { cancelPendingReloads, onFilesChanged, retryReload } from "@/lib/hot-reload/project-reloader";
import { useReloadCards } from "@/lib/hot-reload/reload-cards";
import { cleanupHotReload, initHotReloadListener, onProjectFilesChanged } from "@/lib/hot-reload/source-watching";
import { useProjectTabStore } from "@/lib/stores/project-tabs";
import { ReloadCardList } from "./reload-card-list";

// Reloads connected framework projects when their sources change, with a card per project.
export function HotReloadHandler() {
  const tabs = useProjectTabStore((s) => s.tabs);
  const cards = useReloadCards((s) => s.cards);
  const removeCard = useReloadCards((s) => s.remove);

  useEffect(() => {
    if (!isDesktopShell()) return;
    void initHotReloadListener();
    return () => {
      cleanupHotReload();
      cancelPendingReloads();
    };
  }, []);

  // One callback for every connected tab, registered anew whenever the tab list changes.
  useEffect(() => {
    if (!isDesktopShell()) return;
    const unregister = tabs.filter((t) => t.isConnected).map((t) => onProjectFilesChanged(t.project.path, onFilesChanged));
    return () => unregister.forEach((off) => off());
  }, [tabs]);

  if (cards.length === 0) return null;
  return <ReloadCardList cards={cards} onClose={removeCard} onRetry={retryReload} />;
}
