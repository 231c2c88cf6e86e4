"use client";
import { useEffect } from "react";
import { trackPageView } from "./analytics";

// Records the page's view once when it opens.
export function usePageView(pageName: string): void {
  useEffect(() => trackPageView(pageName), [pageName]);
}
