// Runs before the first paint: the page is dark unless the stored theme is "light".
export const PAGE_COLOURS = {
  dark: { background: "#0E0F14", foreground: "#E9E9F0" },
  light: { background: "#F5F6FA", foreground: "#121217" },
} as const;

export const themeScript = `(function () {
  var light = false;
  try { light = window.localStorage.getItem("theme") === "light"; } catch (e) {}
  var root = document.documentElement;
  root.classList.toggle("dark", !light);
  root.style.colorScheme = light ? "light" : "dark";
  root.style.setProperty("--page-bg", light ? "${PAGE_COLOURS.light.background}" : "${PAGE_COLOURS.dark.background}");
  root.style.setProperty("--page-fg", light ? "${PAGE_COLOURS.light.foreground}" : "${PAGE_COLOURS.dark.foreground}");
})();`;

// Colours the page before any stylesheet has loaded.
export const firstPaintStyle = `:root{--page-bg:${PAGE_COLOURS.dark.background};--page-fg:${PAGE_COLOURS.dark.foreground}}html,body{background-color:var(--page-bg);color:var(--page-fg)}`;
