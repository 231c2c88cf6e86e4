"use client";
import { useCallback, useEffect, useRef } from "react";
import { clearServerList, listLimitNotice, useServerList, useServerListLoads } from "@/lib/api";
import { asksForSignIn } from "@/lib/oauth/challenge";
import { PROJECT_SWITCHED_EVENT, useProjectTabStore } from "@/lib/stores";
import type { ListedTool } from "./tool-call";

// Loads the tool list into the studio store when the connection allows it, and empties it when
// the project changes.

const RELOAD_AFTER_SWITCH_MS = 500;

export function useToolList(onCleared: () => void) {
  const loadList = useServerListLoads();
  const { items: tools, loading, answered, failure, cut } = useServerList<ListedTool>("tools");
  const activeTabId = useProjectTabStore((s) => s.activeTabId);
  const activeConnected = useProjectTabStore((s) => s.tabs.find((t) => t.id === s.activeTabId)?.isConnected ?? false);
  const allMode = useProjectTabStore((s) => s.isAllMode);
  const connectedCount = useProjectTabStore((s) => s.tabs.filter((t) => t.isConnected).length);
  const canLoad = allMode ? connectedCount > 0 : activeConnected;
  // Why the list is not the server's: the active server's failed connection.
  const notConnected = useProjectTabStore((s) => {
    const tab = s.tabs.find((t) => t.id === s.activeTabId);
    if (s.isAllMode || !tab || tab.isConnected || tab.isConnecting || !tab.connectionError) return null;
    return asksForSignIn(tab) ? "Sign in to list this server's tools." : "The server is not connected.";
  });

  const load = useCallback(() => loadList("tools"), [loadList]);

  const clear = useCallback(() => {
    clearServerList("tools");
    onCleared();
  }, [onCleared]);

  // A change of the active tab empties the list first; then whatever may load does. Opening the
  // page keeps the list held for its view while it is read again.
  const listedTab = useRef(activeTabId);
  useEffect(() => {
    if (listedTab.current === activeTabId) return;
    listedTab.current = activeTabId;
    clear();
    // Only a change of the active tab empties the list.
  }, [activeTabId]);

  useEffect(() => {
    if (canLoad) void load();
  }, [activeTabId, activeConnected, allMode, connectedCount, canLoad, load]);

  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | null = null;
    const switched = () => {
      clear();
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => void load(), RELOAD_AFTER_SWITCH_MS);
    };
    window.addEventListener(PROJECT_SWITCHED_EVENT, switched);
    return () => {
      window.removeEventListener(PROJECT_SWITCHED_EVENT, switched);
      if (timer) clearTimeout(timer);
    };
  }, [clear, load]);

  // A server that is no longer connected says why (a refusal asks for the sign-in), whatever the
  // last load's own failure read.
  return {
    tools: notConnected ? [] : tools,
    loading: !notConnected && loading,
    answered: !notConnected && answered,
    load,
    canLoad,
    failure: notConnected ?? (failure ? `Failed to load tools: ${failure}` : null),
    notice: cut && !notConnected ? listLimitNotice("tools", tools.length, cut) : null,
  };
}
