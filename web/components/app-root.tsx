"use client";
import { useEffect, useState, type ReactNode } from "react";
import { loadSecrets } from "@/lib/bridge/secrets";
import { LoadingPlaceholder } from "./loading-placeholder";

// Shows the loading placeholder in the static document and replaces it with the page once the
// interface runs in the window and its secrets are loaded, so that the stores read them at once.
export function AppRoot({ children }: { children: ReactNode }) {
  const [started, setStarted] = useState(false);
  useEffect(() => {
    let mounted = true;
    void loadSecrets().then(() => {
      if (mounted) setStarted(true);
    });
    return () => {
      mounted = false;
    };
  }, []);
  return started ? <>{children}</> : <LoadingPlaceholder />;
}
