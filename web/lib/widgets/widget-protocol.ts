// The names of the messages between a widget host and its frame, and of the window events the host
// raises for the page around it.

export const HOST_MESSAGES = {
  inject: "ZANDOR_INJECT_OPENAI",
  toolOutput: "toolOutput",
  themeChange: "ZANDOR_THEME_CHANGE",
  rpcResponse: "ZANDOR_WIDGET_RPC_RESPONSE",
} as const;

export const WIDGET_MESSAGES = {
  ready: "ZANDOR_WIDGET_READY",
  resize: "ZANDOR_WIDGET_RESIZE",
  error: "ZANDOR_WIDGET_ERROR",
  rpc: "ZANDOR_WIDGET_RPC",
} as const;

export const WIDGET_EVENTS = {
  toolCallComplete: "widget-tool-call-complete",
  fullscreenRequest: "widget-fullscreen-request",
  closeRequest: "widget-close-request",
} as const;

// The detail of "widget-tool-call-complete".
export interface WidgetToolCallDetail {
  toolName: string;
  toolArgs: Record<string, unknown>;
  result: unknown;
  error?: string;
}
