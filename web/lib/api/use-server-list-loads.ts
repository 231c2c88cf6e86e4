"use client";
import { useCallback, useEffect, useRef } from "react";
import type { ServerList } from "@/lib/stores/server-list-state";
import { loadServerList } from "./server-lists";

// Loads of the server's lists that go with the component: once it is gone it no longer waits for
// them, and a read that no other page waits for stops.
export function useServerListLoads(): (list: ServerList) => Promise<string | null> {
  const lifetime = useRef<AbortController | null>(null);
  useEffect(() => () => {
    lifetime.current?.abort();
    lifetime.current = null;
  }, []);
  return useCallback((list: ServerList) => loadServerList(list, { signal: (lifetime.current ??= new AbortController()).signal }), []);
}
