import { APP_PROTOCOL, SHELL_GLOBAL } from "@/lib/bridge/shell-identity";

// Inside the desktop window: no page context menu and no developer-tools shortcuts.
export const contextMenuScript = `(function () {
  if (!(window.${SHELL_GLOBAL} || window.location.protocol === "${APP_PROTOCOL}")) return;
  document.addEventListener("contextmenu", function (event) { event.preventDefault(); }, true);
  document.addEventListener("keydown", function (event) {
    var key = (event.key || "").toUpperCase();
    var devtools = key === "F12" ||
      ((event.ctrlKey || event.metaKey) && event.shiftKey && (key === "I" || key === "J" || key === "C")) ||
      (event.metaKey && event.altKey && key === "I");
    if (devtools) { event.preventDefault(); event.stopPropagation(); }
  }, true);
})();`;
