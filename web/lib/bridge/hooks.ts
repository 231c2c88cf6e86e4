"use client";
import { useEffect, useState } from "react";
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
