// Sets --sidebar-width from the stored collapsed flag, now and whenever the flag may have changed.
export const SIDEBAR_WIDTH = { collapsed: "4.5rem", expanded: "15rem" } as const;

export const sidebarWidthScript = `(function () {
  function apply() {
    var collapsed = false;
    try { collapsed = window.localStorage.getItem("sidebar_collapsed") === "true"; } catch (e) {}
    document.documentElement.style.setProperty("--sidebar-width", collapsed ? "${SIDEBAR_WIDTH.collapsed}" : "${SIDEBAR_WIDTH.expanded}");
  }
  apply();
  window.addEventListener("storage", apply);
  window.addEventListener("sidebar-toggle", apply);
})();`;
