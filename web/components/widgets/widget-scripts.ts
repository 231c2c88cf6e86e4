import type { Theme } from "@/components/theme";
import { HOST_MESSAGES, WIDGET_MESSAGES } from "@/lib/widgets/widget-protocol";
import { scriptJson } from "./script-json";

// The scripts a composed widget document runs before its own: the `window.openai` bridge, the size
// reporter and the listener for the host's messages.

// Posts the content's height to the host whenever it changes.
export const SIZE_REPORTER = `(function () {
  var lastHeight = 0;
  function reportSize() {
    var body = document.body, root = document.documentElement;
    var height = Math.max(
      body ? body.scrollHeight : 0, body ? body.offsetHeight : 0,
      root ? root.scrollHeight : 0, root ? root.offsetHeight : 0);
    if (height > 0 && height !== lastHeight) {
      lastHeight = height;
      window.parent.postMessage({ type: "${WIDGET_MESSAGES.resize}", height: height }, "*");
    }
  }
  if (typeof ResizeObserver !== "undefined" && document.documentElement) {
    new ResizeObserver(reportSize).observe(document.documentElement);
  }
  window.addEventListener("load", function () {
    reportSize();
    setTimeout(reportSize, 100);
    setTimeout(reportSize, 500);
  });
  if (document.readyState !== "loading") reportSize();
  else document.addEventListener("readystatechange", function () { if (document.readyState !== "loading") reportSize(); });
  setInterval(reportSize, 1000);
})();`;

// Each request carries the time and a counter, so two made in one millisecond differ. A reply is
// matched by its id alone.
const CALL_TOOL = `function (name, args) {
      requestCount += 1;
      var id = Date.now() + "-" + requestCount;
      return new Promise(function (resolve) {
        function onReply(event) {
          var message = event.data;
          if (event.source !== window.parent || !message || message.type !== "${HOST_MESSAGES.rpcResponse}" || message.id !== id) return;
          window.removeEventListener("message", onReply);
          resolve(message.result);
        }
        window.addEventListener("message", onReply);
        window.parent.postMessage({ type: "${WIDGET_MESSAGES.rpc}", method: "callTool", args: [name, args], id: id }, "*");
      });
    }`;

const MESSAGE_LISTENER = `window.addEventListener("message", function (event) {
    var message = event.data;
    if (event.source !== window.parent || !message || typeof message !== "object") return;
    if (message.type === "${HOST_MESSAGES.inject}" && message.data && typeof message.data === "object") {
      if (message.data.toolOutput !== undefined) window.openai.toolOutput = message.data.toolOutput;
      if (message.data.toolResponseMetadata !== undefined && message.data.toolResponseMetadata !== null) {
        window.openai.toolResponseMetadata = message.data.toolResponseMetadata;
      }
      if (message.data.theme) applyTheme(message.data.theme);
    } else if (message.type === "${HOST_MESSAGES.toolOutput}") {
      window.openai.toolOutput = message.data;
    } else if (message.type === "${HOST_MESSAGES.themeChange}") {
      applyTheme(message.theme);
    }
  });`;

// The bridge for a full document: the unwrapped output, its metadata and the theme.
export function bridgeScript(output: unknown, metadata: unknown, theme: Theme): string {
  return `(function () {
  ${theme === "dark" ? 'document.documentElement.classList.add("dark");' : ""}
  var requestCount = 0;
  function applyTheme(theme) {
    window.openai.theme = theme;
    document.documentElement.classList.toggle("dark", theme === "dark");
    document.documentElement.style.colorScheme = theme;
  }
  window.openai = {
    toolOutput: ${scriptJson(output)},
    toolResponseMetadata: ${scriptJson(metadata)},
    widgetState: {},
    theme: ${scriptJson(theme)},
    setWidgetState: function (state) { window.openai.widgetState = state; },
    callTool: ${CALL_TOOL}
  };
  ${MESSAGE_LISTENER}
})();
${SIZE_REPORTER}`;
}

// The bridge of a wrapped fragment: only the raw output.
export const fragmentScript = (data: unknown) => `window.openai = { toolOutput: ${scriptJson(data)} };
${SIZE_REPORTER}`;
