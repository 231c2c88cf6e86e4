"use client";
import { useEffect, useState } from "react";
import { getHomeDir } from "./commands";
import { isDesktopShell } from "./shell";
import { DEEP_LINK_SCHEME } from "./shell-identity";

// False on the first render, then whether the page runs in the desktop window.
export function useIsDesktopShell(): boolean {
  const [desktop, setDesktop] = useState(false);
  useEffect(() => setDesktop(isDesktopShell()), []);
  return desktop;
}

export const DESKTOP_OAUTH_REDIRECT_URI = `${DEEP_LINK_SCHEME}://oauth/callback`;

// Where an OAuth authorization server sends the user back; empty until mounted.
export function useOAuthRedirectUri(): string {
  const [uri, setUri] = useState("");
  useEffect(() => {
    setUri(isDesktopShell() ? DESKTOP_OAUTH_REDIRECT_URI : `${window.location.origin}/auth/callback`);
  }, []);
  return uri;
}

// The user's home folder as the backend knows it (asked once per page), null until it answers
// and outside the desktop window.
let homeFolder: Promise<string | null> | null = null;
export function useHomeFolder(): string | null {
  const [home, setHome] = useState<string | null>(null);
  useEffect(() => {
    if (!isDesktopShell()) return;
    // A failed answer is asked again by the next page that shows a path.
    homeFolder ??= getHomeDir().catch(() => {
      homeFolder = null;
      return null;
    });
    let live = true;
    void homeFolder.then((found) => live && setHome(found));
    return () => {
      live = false;
    };
  }, []);
  return home;
}
