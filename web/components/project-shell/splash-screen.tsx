"use client";
import { useEffect, useLayoutEffect, useRef, useState } from "react";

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

function markShown(): void {
  try {
    sessionStorage.setItem(SPLASH_SHOWN_KEY, "true");
  } catch {
    // a window without session storage shows it again next time
  }
}

// The overlay shown once per window; reloads in the same window skip it. It fades once: the fade
// holds its end until the overlay is removed, and a splash drawn again meanwhile does not start over.
export function SplashScreen() {
  const [phase, setPhase] = useState<"shown" | "fading" | "gone">(() => (alreadyShown() ? "gone" : "shown"));
  const [line, setLine] = useState(0);
  const overlay = useRef<HTMLDivElement>(null);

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

  // Before the first faded frame is painted, so no frame shows the end state before the fade.
  useLayoutEffect(() => {
    if (phase !== "fading") return;
    markShown();
    let finished = false;
    const finish = () => {
      if (finished) return;
      finished = true;
      setPhase("gone");
    };
    const fade = overlay.current?.animate?.([{ opacity: 1 }, { opacity: 0 }], { duration: SPLASH_FADE_MS, easing: "ease-out", fill: "forwards" });
    fade?.finished.then(finish, () => {});
    // Also where animations do not run (or never report their end).
    const timer = setTimeout(finish, fade ? SPLASH_FADE_MS * 2 : SPLASH_FADE_MS);
    return () => {
      finished = true;
      clearTimeout(timer);
    };
  }, [phase]);

  if (phase === "gone") return null;
  return (
    <div
      ref={overlay}
      data-testid="splash-screen"
      className="fixed inset-0 z-[100] flex flex-col items-center justify-center gap-6 bg-background"
      style={{ opacity: phase === "fading" ? 0 : 1, pointerEvents: phase === "fading" ? "none" : undefined }}
    >
      {/* eslint-disable-next-line @next/next/no-img-element */}
      <img src="/assets/in-app.png" alt="Marrowdesk" className="h-20 w-20" />
      <p className="text-sm text-muted">{SPLASH_LINES[line]}</p>
    </div>
  );
}
