"use client";
import { useCallback, useEffect, useId, useMemo, useRef, useState } from "react";
import { useTheme } from "@/components/theme";
import { Spinner } from "@/components/ui";
import { api } from "@/lib/api";
import { errorText } from "@/lib/bridge";
import { chooseFrameSource, frameSandbox, frameTargetOrigin } from "./frame-source";
import { injectPayload } from "./inject-payload";
import { composeWidgetDocument } from "./widget-document";
import { MIN_WIDGET_HEIGHT, widgetHeight } from "./widget-height";
import { useEffectiveWidgetsPort } from "./widget-port";
import { HOST_MESSAGES, WIDGET_MESSAGES } from "@/lib/widgets/widget-protocol";
import { allowExternalOpenAgain } from "./external-open";
import { OpenExternalDialog } from "./open-external-dialog";
import { answerWidgetRequest } from "./widget-requests";
import { widgetHtmlFromResource } from "./widget-resource";

export interface WidgetRendererProps {
  uri: string;
  data?: unknown;
  className?: string;
  widgetsPort?: number | null;
  projectPath?: string | null;
  dataVersion?: number;
}

const START_HEIGHT = 100;
const PUSHES_AFTER_LOAD_MS = [100, 300];
const COMPOSED_READY_FALLBACK_MS = 1200;

// One start-up of a host: cleared when the host restarts or is removed.
interface HostRun {
  mounted: boolean;
  timers: Set<ReturnType<typeof setTimeout>>;
  targetOrigin: string;
  objectUrl: string | null;
}

const dataText = (data: unknown) => {
  try {
    return JSON.stringify(data) ?? String(data);
  } catch {
    return String(data);
  }
};

function later(run: HostRun, action: () => void, ms: number) {
  const timer = setTimeout(() => {
    run.timers.delete(timer);
    if (run.mounted) action();
  }, ms);
  run.timers.add(timer);
}

// Shows a tool's widget in a sandboxed frame, gives it the output and the theme, sizes the frame
// to its content and answers its requests.
export function WidgetRenderer({ uri, data, className = "", widgetsPort, projectPath, dataVersion = 0 }: WidgetRendererProps) {
  const { theme } = useTheme();
  const hostId = useId();
  const port = useEffectiveWidgetsPort(widgetsPort, projectPath);
  const source = useMemo(() => chooseFrameSource(uri, port), [uri, port]);
  const devServer = source.kind === "dev-server";
  const [height, setHeight] = useState(START_HEIGHT);
  const [ready, setReady] = useState(false);
  const [failed, setFailed] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const [src, setSrc] = useState<string | null>(null);
  const frame = useRef<HTMLIFrameElement>(null);
  const run = useRef<HostRun | null>(null);
  const latest = useRef({ data, theme, uri, projectPath, devServer, hostId });
  latest.current = { data, theme, uri, projectPath, devServer, hostId };

  const post = useCallback((message: unknown) => {
    const current = run.current;
    const target = frame.current?.contentWindow;
    if (!current?.mounted || !target) return;
    target.postMessage(message, current.targetOrigin);
  }, []);

  const pushData = useCallback(() => {
    try {
      const { data: output, theme: currentTheme } = latest.current;
      post({ type: HOST_MESSAGES.inject, data: injectPayload(output, currentTheme) });
      post({ type: HOST_MESSAGES.toolOutput, data: output });
    } catch (error) {
      console.error("❌ Failed to send data to widget:", error);
    }
  }, [post]);

  useEffect(() => {
    const current: HostRun = { mounted: true, timers: new Set(), targetOrigin: frameTargetOrigin(source), objectUrl: null };
    run.current = current;
    setReady(false);
    setFailed(false);
    setFailure(null);
    setSrc(null);

    const handle = (message: Record<string, unknown>) => {
      switch (message.type) {
        case WIDGET_MESSAGES.ready:
          setReady(true);
          break;
        case WIDGET_MESSAGES.resize: {
          const next = widgetHeight(message.height, latest.current.devServer);
          if (next !== undefined) setHeight(next);
          setReady(true);
          break;
        }
        case WIDGET_MESSAGES.error:
          console.error("❌ Widget reported error:", message.error);
          setFailed(true);
          break;
        case WIDGET_MESSAGES.rpc: {
          const { uri: widgetUri, data: output, projectPath: project, hostId: host } = latest.current;
          void answerWidgetRequest({ method: message.method, args: message.args, id: message.id }, { uri: widgetUri, data: output, projectPath: project, hostId: host })
            .then((answer) => {
              if (answer && current.mounted) post({ type: HOST_MESSAGES.rpcResponse, id: message.id, result: answer.result });
            })
            .catch((error) => console.error("❌ Error handling widget message:", error));
          break;
        }
      }
    };
    const onMessage = (event: MessageEvent) => {
      if (!current.mounted || !event.source || event.source !== frame.current?.contentWindow) return;
      try {
        if (event.data && typeof event.data === "object") handle(event.data as Record<string, unknown>);
      } catch (error) {
        console.error("❌ Error handling widget message:", error);
      }
    };
    window.addEventListener("message", onMessage);

    const loadFailed = (message: string) => {
      if (!current.mounted) return;
      setFailed(true);
      setFailure(message);
    };
    if (source.kind !== "resource") {
      setSrc(source.url);
    } else {
      void (async () => {
        let html = "";
        try {
          const reply = projectPath ? await api.getResourceFromProject(projectPath, uri) : await api.getResource(uri);
          html = widgetHtmlFromResource(reply);
        } catch (error) {
          console.error("[WidgetRenderer] resources/read failed:", errorText(error));
        }
        if (!current.mounted) return;
        if (!html) return loadFailed(`Widget resource returned no content (URI: ${uri})`);
        const document = composeWidgetDocument(html, latest.current.data, latest.current.theme);
        current.objectUrl = URL.createObjectURL(new Blob([document], { type: "text/html" }));
        setSrc(current.objectUrl);
        later(current, () => setReady(true), COMPOSED_READY_FALLBACK_MS);
      })().catch((error) => {
        console.error("[WidgetRenderer] Failed to load widget resource:", errorText(error));
        loadFailed(errorText(error) || "Failed to load widget");
      });
    }

    return () => {
      current.mounted = false;
      current.timers.forEach(clearTimeout);
      current.timers.clear();
      window.removeEventListener("message", onMessage);
      if (current.objectUrl) URL.revokeObjectURL(current.objectUrl);
    };
  }, [uri, projectPath, source, post]);

  const onLoad = () => {
    const current = run.current;
    if (!current?.mounted) return;
    setReady(true);
    pushData();
    for (const ms of PUSHES_AFTER_LOAD_MS) later(current, pushData, ms);
  };

  const onError = () => {
    console.error("❌ Widget iframe error:", uri);
    setFailed(true);
  };

  // While ready: the data again when it or its version changes, the theme when it changes.
  const dataKey = dataText(data);
  useEffect(() => {
    if (ready) pushData();
  }, [ready, dataKey, dataVersion, pushData]);
  useEffect(() => {
    if (ready) post({ type: HOST_MESSAGES.themeChange, theme });
  }, [ready, theme, post]);
  // Another widget or a new result: a widget the user declined to open an address for may ask again.
  useEffect(() => allowExternalOpenAgain(hostId), [hostId, uri, projectPath, source, dataKey, dataVersion]);

  if (failed) {
    return (
      <div className="flex min-h-[50px] flex-col items-center justify-center gap-1 p-4 text-sm" data-testid="widget-failed">
        <p className="font-medium text-red-600 dark:text-red-400">Failed to load widget</p>
        {failure && <p className="text-muted">{failure}</p>}
        <OpenExternalDialog owner={hostId} />
      </div>
    );
  }

  return (
    <div className="relative w-full" style={{ minHeight: MIN_WIDGET_HEIGHT }}>
      <OpenExternalDialog owner={hostId} />
      {!ready && (
        <div className="absolute inset-0 flex items-center justify-center">
          <Spinner label="Loading widget..." />
        </div>
      )}
      {src && (
        <iframe
          key={src}
          ref={frame}
          src={src}
          title={`Widget ${uri}`}
          data-testid="widget-frame"
          data-widget-uri={uri}
          sandbox={frameSandbox(source, window.location.origin)}
          className={className}
          onLoad={onLoad}
          onError={onError}
          style={{
            width: "100%",
            height: Math.max(height, MIN_WIDGET_HEIGHT),
            minHeight: MIN_WIDGET_HEIGHT,
            border: "none",
            background: "transparent",
            overflow: "hidden",
            display: "block",
            transition: "height 0.2s ease-out, opacity 0.3s ease-in",
            opacity: ready ? 1 : 0,
          }}
        />
      )}
    </div>
  );
}
