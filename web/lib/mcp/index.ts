export { keptEntry, useTrafficLogStore, TRAFFIC_LOG_LIMITS } from "./traffic-log";
export type { TrafficEntry, TrafficLogStore, TrafficDirection, TrafficRecord } from "./traffic-log";
export { PayloadPreview } from "./traffic-payload";
export { McpClientManager, maskCredentials, makeRequestId, MASKED_CREDENTIAL, DESKTOP_SHELL_NAME } from "./client-manager";
export type { McpConnectionRecord, McpConnectConfig, McpReply, McpTransportType } from "./client-manager";
export type { OAuthDiscoveryInfo, WellKnownEndpoints } from "./oauth-discovery-info";
