"use client";
import type { ReactNode } from "react";
import { openInBrowser } from "@/lib/bridge";

// A link to an outside page: opened by the system's browser, never inside the window.
export function ExternalLink({ href, className, children }: { href: string; className?: string; children: ReactNode }) {
  return (
    <a
      href={href}
      target="_blank"
      rel="noopener noreferrer"
      className={className}
      onClick={(event) => {
        event.preventDefault();
        void openInBrowser(href);
      }}
    >
      {children}
    </a>
  );
}
