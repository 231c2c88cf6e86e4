// What the page knows of tool widgets and tool calls beyond the widget frame itself: a tool's widget
// and task support, the messages between a widget host and its frame, a tool's text output read
// as data, and the credentials that go with a call.
export { getToolOutputTemplate, getToolTaskSupport, toolHasWidget } from "./tool-metadata";
export type { ToolTaskSupport } from "./tool-metadata";
export { WIDGET_EVENTS, HOST_MESSAGES, WIDGET_MESSAGES } from "./widget-protocol";
export type { WidgetToolCallDetail } from "./widget-protocol";
export { parseToolText, unwrapSuccessEnvelope } from "./tool-output";
export { activeCredentials, studioFirstCredentials, projectCredentials, projectToken, widgetCallCredentials, oauthAccessToken } from "./tool-credentials";
export type { ToolCredentials } from "./tool-credentials";
