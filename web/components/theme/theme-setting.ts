import { errorText, invoke, isDesktopShell } from "@/lib/bridge";
import { PAGE_COLOURS } from "@/lib/route-shell/theme-script";

// The interface's colour theme, kept under the same key the first-paint script reads.
export type Theme = "dark" | "light";

export const THEME_STORAGE_KEY = "theme";

// Anything but a stored "light" is dark.
export function readStoredTheme(): Theme {
  try {
    return window.localStorage.getItem(THEME_STORAGE_KEY) === "light" ? "light" : "dark";
  } catch {
    return "dark";
  }
}

export function storeTheme(theme: Theme): void {
  try {
    window.localStorage.setItem(THEME_STORAGE_KEY, theme);
  } catch (error) {
    console.error("[Theme] Failed to store the theme:", error);
  }
}

// The shell keeps a copy of the theme, so that the window opens in its background.
export const SHELL_THEME_OPERATION = "plugin:interface|set_theme";

export function tellShellTheme(theme: Theme): void {
  if (!isDesktopShell()) return;
  invoke(SHELL_THEME_OPERATION, { theme }).catch((error) =>
    console.warn("[Theme] The shell did not take the theme:", errorText(error)),
  );
}

// Applies the theme to the root element as the first-paint script does.
export function applyTheme(theme: Theme, root: HTMLElement = document.documentElement): void {
  const colours = PAGE_COLOURS[theme];
  root.classList.toggle("dark", theme === "dark");
  root.style.colorScheme = theme;
  root.style.setProperty("--page-bg", colours.background);
  root.style.setProperty("--page-fg", colours.foreground);
}
