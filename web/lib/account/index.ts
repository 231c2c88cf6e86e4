export {
  resetCloudAuth, listOrganizations, listDeployableProjects, cloudUrl, TinselgateApiError,
  NOT_AUTHENTICATED_TEXT, UNAUTHORIZED_REDIRECT_TEXT,
} from "./cloud-api";
export {
  fetchTinselgateProfile, fetchOrganizations, fetchDeployableProjects, fetchStudioUsageStatus, clearStudioAccessError,
} from "./actions";
export {
  authenticateWithApiKey, isValidApiKeyFormat, signInWithApiKey, CLOUD_API_KEY_PREFIX, INVALID_API_KEY_TEXT,
  API_KEY_FORMAT_TEXT, BLANK_API_KEY_TEXT, API_KEY_CONNECTION_TEXT,
} from "./api-key";
export { profileUser, userInitials, userDisplayName, organizationId } from "./profile";
export { startBrowserSignIn, noteStudioSignInStarted, studioSignInPending, endStudioSignIn, STUDIO_SIGN_IN_LIFETIME_MS } from "./studio-sign-in";
export {
  createSignInCallbackProcessor, watchSignInCallbacks, SIGN_IN_CALLBACK_EVENT, PENDING_SIGN_IN_CALLBACK_KEY,
  PENDING_CALLBACK_MAX_AGE_MS,
} from "./sign-in-callback";
export type { SignInCallback, SignInToast, SignInQuestion, SignInCallbackOptions, SignInCallbackProcessor } from "./sign-in-callback";
export { disconnectFromCloud } from "./disconnect";
export type { ProjectDisconnector } from "./disconnect";
