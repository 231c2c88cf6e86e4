"use client";
import { useEffect, useState } from "react";

export const SPLASH_SHOWN_KEY = "zandor_splash_shown";
export const SPLASH_LINES = [
  "Initializing Marrowdesk...",
  "Waking up the agents...",
  "Aligning gradients...",
  "Charging flux capacitors...",
  "Assembling pixels...",
  "Connecting to the matrix...",
  "Spinning up the studio...",
  "Almost there...",
];
export const SPLASH_LINE_MS = 800;
export const SPLASH_HOLD_MS = 1200;
export const SPLASH_FADE_MS = 500;

function alreadyShown(): boolean {
  try {
    return sessionStorage.getItem(SPLASH_SHOWN_KEY) !== null;
  } catch {
    return false;
  }
}

// The overlay shown once per window; reloads in the same window skip it.
export function SplashScreen() {
  const [phase, setPhase] = useState<"shown" | "fading" | "gone">(() => (alreadyShown() ? "gone" : "shown"));
  const [line, setLine] = useState(0);

  useEffect(() => {
    if (phase === "gone") return;
    const cycle = setInterval(() => setLine((n) => (n + 1) % SPLASH_LINES.length), SPLASH_LINE_MS);
    return () => clearInterval(cycle);
  }, [phase]);

  useEffect(() => {
    if (phase !== "shown") return;
    const hold = setTimeout(() => setPhase("fading"), SPLASH_HOLD_MS);
    return () => clearTimeout(hold);
  }, [phase]);

  useEffect(() => {
    if (phase !== "fading") return;
    const fade = setTimeout(() => {
      try {
        sessionStorage.setItem(SPLASH_SHOWN_KEY, "true");
      } catch {
        // a window without session storage shows it again next time
      }
      setPhase("gone");
    }, SPLASH_FADE_MS);
    return () => clearTimeout(fade);
  }, [phase]);

  if (phase === "gone") return null;
  return (
    <div
      data-testid="splash-screen"
      className="fixed inset-0 z-[100] flex flex-col items-center justify-center gap-6 bg-background transition-opacity"
      style={{ opacity: phase === "fading" ? 0 : 1, transitionDuration: `${SPLASH_FADE_MS}ms` }}
    >
      {/* eslint-disable-next-line @next/next/no-img-element */}
      <img src="/assets/in-app.png" alt="Marrowdesk" className="h-20 w-20" />
      <p className="text-sm text-muted">{SPLASH_LINES[line]}</p>
    </div>
  );
}
