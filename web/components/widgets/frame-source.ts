// Where a widget frame loads its page from, and what its sandbox allows.

export type FrameSource =
  | { kind: "dev-server"; url: string; origin: string }
  | { kind: "web"; url: string; origin: string }
  | { kind: "resource" };

const WIDGET_URI_PREFIX = "ui://widget/";
const WIDGETS_PATH_PREFIX = "/widgets/";

// The page path on the widget development server for a widget address.
export function devServerWidgetPath(uri: string): string {
  if (uri.startsWith(WIDGET_URI_PREFIX)) return uri.slice(WIDGET_URI_PREFIX.length).replace(/\.html$/, "");
  if (uri.startsWith(WIDGETS_PATH_PREFIX)) return uri.slice(WIDGETS_PATH_PREFIX.length);
  return uri.startsWith("/") ? uri.slice(1) : uri;
}

export const usesDevServer = (port: number | null | undefined): port is number => typeof port === "number" && port > 0;

// The development server when there is one, else a web address as given, else the MCP resource.
export function chooseFrameSource(uri: string, port: number | null | undefined): FrameSource {
  if (usesDevServer(port)) {
    const origin = `http://localhost:${port}`;
    return { kind: "dev-server", url: `${origin}/${devServerWidgetPath(uri)}`, origin };
  }
  if (uri.startsWith("http://") || uri.startsWith("https://")) {
    try {
      return { kind: "web", url: uri, origin: new URL(uri).origin };
    } catch {
      return { kind: "resource" };
    }
  }
  return { kind: "resource" };
}

const OPAQUE_SANDBOX = "allow-scripts allow-forms";
const OWN_ORIGIN_SANDBOX = "allow-scripts allow-same-origin allow-forms";

// A page with an origin of its own keeps it; a page of the interface's own origin, and a composed
// document, run in an opaque origin.
export function frameSandbox(source: FrameSource, interfaceOrigin: string): string {
  if (source.kind === "resource" || source.origin === interfaceOrigin) return OPAQUE_SANDBOX;
  return OWN_ORIGIN_SANDBOX;
}

// Where messages to the frame go: its known origin, or any for an opaque one.
export const frameTargetOrigin = (source: FrameSource) => (source.kind === "resource" ? "*" : source.origin);
