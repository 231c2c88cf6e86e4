import type { Theme } from "@/components/theme";

// What the host tells a widget with each push of the tool output.

const matches = (query: string) => typeof window.matchMedia === "function" && window.matchMedia(query).matches;

function deviceType(): "mobile" | "tablet" | "desktop" {
  if (matches("(max-width: 768px)")) return "mobile";
  if (matches("(max-width: 1024px)")) return "tablet";
  return "desktop";
}

export function injectPayload(data: unknown, theme: Theme) {
  return {
    toolInput: {},
    toolOutput: data,
    toolResponseMetadata: null,
    widgetState: null,
    theme,
    locale: (typeof navigator !== "undefined" && navigator.language) || "en-US",
    userAgent: {
      device: { type: deviceType() },
      capabilities: { hover: matches("(hover: hover)"), touch: matches("(pointer: coarse)") },
    },
    maxHeight: undefined,
    displayMode: "inline",
    safeArea: { insets: { top: 0, bottom: 0, left: 0, right: 0 } },
  };
}
