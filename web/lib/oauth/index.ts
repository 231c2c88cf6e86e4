// OAuth 2.1 client logic for the authentication page and the two ways an authorization returns.
export type * from "./types";
export { OAUTH_TAG } from "./types";
export { base64url, codeChallengeS256, createCodeVerifier, createState } from "./pkce";
export { checkedEndpoint, isAllowedEndpoint } from "./endpoints";
export {
  asksForSignIn,
  challengeDiscovery,
  knowsOAuth,
  refusalAsksForSignIn,
  refusalOf,
  refusalResourceMetadata,
  CHALLENGE_DISCOVERY_TYPE,
  type Refusal,
} from "./challenge";
export { clientPlan, holdsToken, isRegisteredClient, offersRegistration, refusedClientText, refusesClient, type ClientPlan } from "./client-renewal";
export { authorizationRefusesClient, signInAgainWithNewClient, startSignIn, type SignInStart } from "./sign-in";
export { maskToken } from "./token-preview";
export { setSignInStatus, useShownSignInStatus, useSignInStatus } from "./sign-in-status";
export {
  heldScopes, missingScopes, nextStepUp, pendingStepUp, stepUpScopes, stepUpText, unionScopes,
} from "./step-up";
export { canonicalResource, madeUpResource, resourceMismatch, sameResource, signInResource, stateResourceMismatch, tokenTakers } from "./resource";
export { issuerMismatch, issuerOfMetadataAddress } from "./issuer";
export { wellKnownAddresses } from "./well-known";
export {
  discoverAuth,
  discoverOAuth,
  discoverAnnouncedOAuth,
  runDiscovery,
  runAnnouncedDiscovery,
  wellKnownResourceMetadata,
  type DiscoveryKind,
  type DiscoveryOutcome,
  type WellKnownMetadata,
} from "./discovery";
export { registerClient, registerOAuthClient, registrationMetadata, typedClientState, type RegistrationOutcome } from "./registration";
export { buildAuthorizationUrl, prepareAuthorization, openAuthorization, STARTED_IN_BROWSER, type StartOutcome } from "./authorization";
export { buildTokenRequest, clientAuthMethod, exchangeCode, TokenExchangeError, unusableTokenType, type ClientAuthMethod } from "./token";
export {
  savePendingAuthorization,
  readPendingAuthorization,
  clearPendingAuthorization,
  PENDING_AUTHORIZATION_TTL_MS,
  OAUTH_TAB_ID_KEY,
  OAUTH_REDIRECT_URI_KEY,
  OAUTH_FLOW_CONTEXT_KEY,
  OAUTH_FLOW_TABS_KEY,
  stateKey,
  verifierKey,
  type FlowContext,
} from "./pending";
export {
  completeAuthorization,
  CALLBACK_TAG,
  INVALID_CLIENT,
  SIGN_IN_EXPIRED,
  SIGN_IN_PROJECT_CLOSED,
  receivingTabs,
  type CallbackMode,
  type CallbackOutcome,
  type ReceivedToken,
  type RefusedClient,
} from "./callback";
export { createCallbackGate } from "./callback-gate";
export { watchOAuthCallbacks, checkPendingCallback, OAUTH_CALLBACK_EVENT } from "./callback-sources";
export { oauthPanel, authAfterReset, hasOAuthToken, hasActiveSession } from "./panels";
