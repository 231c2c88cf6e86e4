"use client";

// Places of always-mounted handlers of the root composition that the screens building them fill;
// until then each renders nothing.

export { OAuthCallbackHandler } from "./oauth-callback-handler";

export { TinselgateAuthHandler } from "@/components/cloud/tinselgate-auth-handler";

export { UpdateChecker } from "./update-checker";
