"use client";
import { useEffect, useState, type ReactNode } from "react";
import { LoadingPlaceholder } from "./loading-placeholder";

// Shows the loading placeholder in the static document and replaces it with the page once the
// interface runs in the window.
export function AppRoot({ children }: { children: ReactNode }) {
  const [started, setStarted] = useState(false);
  useEffect(() => setStarted(true), []);
  return started ? <>{children}</> : <LoadingPlaceholder />;
}
