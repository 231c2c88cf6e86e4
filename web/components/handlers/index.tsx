"use client";

// Places of always-mounted handlers of the root composition that the screens building them fill;
// until then each renders nothing.

export function OAuthCallbackHandler() {
  return null;
}

export { TinselgateAuthHandler } from "@/components/cloud";

export { UpdateChecker } from "./update-checker";
