"use client";

// The always-mounted handlers of the root composition, in their order. Each is a place that the
// screen building it fills; until then it renders nothing.

export function OAuthCallbackHandler() {
  return null;
}

export function TinselgateAuthHandler() {
  return null;
}

export function UpdateChecker() {
  return null;
}

export function HotReloadHandler() {
  return null;
}

export function OAuthDiscoveryListener() {
  return null;
}
