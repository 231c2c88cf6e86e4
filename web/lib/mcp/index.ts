export { useTrafficLogStore, TRAFFIC_LOG_LIMIT } from "./traffic-log";
export type { TrafficEntry, TrafficLogStore, TrafficDirection } from "./traffic-log";
export { McpClientManager, maskCredentials, makeRequestId, MASKED_CREDENTIAL, DESKTOP_SHELL_NAME } from "./client-manager";
export type { McpConnectionRecord, McpConnectConfig, McpReply, McpTransportType } from "./client-manager";
export type { OAuthDiscoveryInfo, WellKnownEndpoints } from "./oauth-discovery-info";
