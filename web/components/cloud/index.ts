export { TinselgateAuthHandler } from "./tinselgate-auth-handler";
export type { TinselgateAuthHandlerProps } from "./tinselgate-auth-handler";
