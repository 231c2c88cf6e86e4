export { TinselgateAuthHandler } from "./tinselgate-auth-handler";
export type { TinselgateAuthHandlerProps } from "./tinselgate-auth-handler";
export { TinselgateOnboarding } from "./tinselgate-onboarding";
export type { TinselgateOnboardingProps } from "./tinselgate-onboarding";
export { TinselgateProfileMenu } from "./tinselgate-profile-menu";
export type { TinselgateProfileMenuProps } from "./tinselgate-profile-menu";
