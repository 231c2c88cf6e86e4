import { watchDeepLinkCallbacks } from "@/lib/bridge/deep-link-callbacks";
import { errorText } from "@/lib/bridge/shell";
import { CLOUD_UNAUTHORIZED_STATUS } from "@/lib/cloud/cloud-service";
import { ANALYTICS_EVENTS, identifyUser, trackEvent } from "@/lib/analytics";
import { useStudioStore, type CloudUser } from "@/lib/stores";
import { fetchTinselgateProfile } from "./actions";
import { organizationId, profileUser, requestProfile } from "./profile";
import { sameOrigin, studioSignInPending, endStudioSignIn } from "./studio-sign-in";

// Sign-in callbacks of the console's deep link, from the backend event, the window event and the
// entry the backend keeps for a page that was not listening yet. Any web page can open the deep
// link, so a token is taken without asking only while a sign-in started here is pending, and an
// account already signed in is never replaced without asking.

export const SIGN_IN_CALLBACK_EVENT = "tinselgate-auth-callback";
export const PENDING_SIGN_IN_CALLBACK_KEY = "pending_tinselgate_auth_callback";
export const PENDING_CALLBACK_MAX_AGE_MS = 300_000;
const TAG = "[Tinselgate Auth]";

export interface SignInCallback {
  token: string | null;
  apiUrl: string | null;
  error: string | null;
  error_description: string | null;
  timestamp?: number;
}

export interface SignInToast {
  kind: "success" | "error";
  message: string;
}

export interface SignInQuestion {
  text: string;
  email: string;
  // The account that would be replaced, when one is signed in.
  replacing: CloudUser | null;
}

export interface SignInCallbackOptions {
  notify: (toast: SignInToast) => void;
  confirmSignIn: (question: SignInQuestion) => boolean | Promise<boolean>;
}

export interface SignInCallbackProcessor {
  process: (callback: SignInCallback) => Promise<void>;
  checkPendingEntry: () => void;
  dispose: () => void;
}

// One link arrives as the backend event (no timestamp), the window event and the pending entry
// (a timestamp in milliseconds): its deliveries are told apart by what they carry, not by when.
function duplicateKey(callback: SignInCallback): string {
  return callback.token
    ? `token-${callback.token.slice(0, 20)}`
    : `error-${JSON.stringify([callback.error, callback.error_description])}`;
}

// Whether a stored entry is a copy of a delivered link: the same token, or for a link without
// one, the same error.
function sameLink(entry: SignInCallback | null, callback: SignInCallback): boolean {
  if (!entry || typeof entry !== "object") return false;
  if (callback.token) return entry.token === callback.token;
  return !entry.token && (entry.error ?? null) === (callback.error ?? null) && (entry.error_description ?? null) === (callback.error_description ?? null);
}

// The API base a callback's token is checked against: its `apiUrl` only on the configured origin.
function callbackBase(apiUrl: string | null): { base: string; accepted: boolean } {
  const configured = useStudioStore.getState().tinselGateApiUrl;
  if (apiUrl && sameOrigin(apiUrl, configured)) return { base: apiUrl.replace(/\/$/, ""), accepted: true };
  if (apiUrl) console.warn(TAG, "Ignoring an API address of another origin than the configured cloud API");
  return { base: configured, accepted: false };
}

export function createSignInCallbackProcessor(options: SignInCallbackOptions): SignInCallbackProcessor {
  // Key to when it was first seen; a pending entry may come up to its maximum age later.
  const seen = new Map<string, number>();
  const isDuplicate = (key: string) => {
    const first = seen.get(key);
    if (first !== undefined && Date.now() - first < PENDING_CALLBACK_MAX_AGE_MS) return true;
    seen.set(key, Date.now());
    return false;
  };
  const unsubscribe = useStudioStore.subscribe((state) => {
    if (!state.tinselGateToken) seen.clear();
  });
  const error = (message: string) => options.notify({ kind: "error", message });
  // One link arrives several times: its deliveries share one question, and a declined token is
  // not asked about again. An accepted one is forgotten, so a later delivery asks afresh.
  const answers = new Map<string, Promise<boolean>>();
  function ask(token: string, question: SignInQuestion): Promise<boolean> {
    let answer = answers.get(token);
    if (!answer) {
      answer = Promise.resolve()
        .then(() => options.confirmSignIn(question))
        .then((yes) => {
          if (yes) answers.delete(token);
          return yes;
        }, (failure) => {
          answers.delete(token);
          throw failure;
        });
      answers.set(token, answer);
    }
    return answer;
  }

  // `failed` reports a token that could not be verified.
  async function verify(callback: SignInCallback & { token: string }, trusted: boolean, failed: (message: string) => void): Promise<void> {
    const { base, accepted } = callbackBase(callback.apiUrl);
    const response = await requestProfile(base, callback.token);
    if (response.status === CLOUD_UNAUTHORIZED_STATUS) return failed("Authentication token is invalid or expired. Please try again.");
    if (!response.ok) return failed(`Failed to verify authentication: ${response.statusText}`);
    const reply = (await response.json()) as { success?: unknown; data?: Record<string, unknown> };
    if (reply?.success !== true || !reply.data) return failed("Failed to get user profile. Please try again.");
    const user = profileUser(reply.data);

    const { tinselGateToken, tinselGateUser } = useStudioStore.getState();
    const current = tinselGateToken && tinselGateUser ? tinselGateUser : null;
    const replacing = current && current.id !== user.id ? current : null;
    // A fresh token for the account already signed in changes nobody's account.
    const sameAccount = current !== null && current.id === user.id;
    if (replacing || (!trusted && !sameAccount)) {
      console.log(TAG, replacing ? "Asking before replacing the signed-in account" : "Asking before a sign-in the studio did not start");
      const yes = await ask(callback.token, { text: `Sign in as ${user.email}?`, email: user.email, replacing });
      if (!yes) {
        console.log(TAG, "Sign-in callback declined");
        return error("Sign-in cancelled.");
      }
    }

    const store = useStudioStore.getState();
    if (accepted) store.setTinselgateApiUrl(base);
    store.setTinselgateAuth(callback.token, user);
    const first = organizationId(user.organizations[0]);
    if (first) store.setCurrentOrganizationId(first);
    endStudioSignIn();
    identifyUser(user.id, user.email, {
      first_name: user.firstName, last_name: user.lastName, organizations_count: user.organizations.length,
    });
    trackEvent(ANALYTICS_EVENTS.TINSELGATE_LOGIN_COMPLETED, { method: "deep_link", user_id: user.id });
    console.log(TAG, "Sign-in callback accepted");
    options.notify({ kind: "success", message: `Welcome back, ${user.firstName ?? ""}!` });
  }

  async function process(callback: SignInCallback): Promise<void> {
    dropPendingCopy(callback);
    if (isDuplicate(duplicateKey(callback))) {
      console.log(TAG, `Skipping a duplicate ${callback.token ? "token" : "error"} callback`);
      return;
    }
    // Any page can open the deep link: a link for a sign-in the studio did not start is only
    // noted when it carries no token or one that cannot be verified, and a verified token is
    // asked about before it is taken.
    const started = studioSignInPending();
    if (!callback.token && !started) return console.log(TAG, "Ignoring a callback for a sign-in the studio did not start");
    if (callback.error) return error(`Authentication error: ${callback.error_description || callback.error}`);
    if (!callback.token) return error("Authentication token not received. Please try again.");
    const failed = started ? error : () => console.log(TAG, "Ignoring a token callback the studio did not ask for that could not be verified");
    try {
      await verify({ ...callback, token: callback.token }, started, failed);
    } catch (failure) {
      failed(`Authentication error: ${failure instanceof Error && failure.message ? failure.message : "Unknown error occurred"}`);
    }
  }

  // The backend stores each callback before it dispatches the window event: once a delivery of
  // that link arrives, the stored copy goes, so that no token is left in browser storage and no
  // error link is taken up again later.
  function dropPendingCopy(callback: SignInCallback): void {
    try {
      const text = localStorage.getItem(PENDING_SIGN_IN_CALLBACK_KEY);
      if (text !== null && sameLink(JSON.parse(text) as SignInCallback | null, callback)) {
        localStorage.removeItem(PENDING_SIGN_IN_CALLBACK_KEY);
      }
    } catch {
      // an unreadable entry is dropped by the pending check
    }
  }

  // The backend's stored callback holds the token: it is read once and removed at once.
  function checkPendingEntry(): void {
    let text: string | null;
    try {
      text = localStorage.getItem(PENDING_SIGN_IN_CALLBACK_KEY);
      if (text === null) return;
      localStorage.removeItem(PENDING_SIGN_IN_CALLBACK_KEY);
    } catch (failure) {
      console.error(TAG, "Failed to read the pending sign-in callback:", errorText(failure));
      return;
    }
    let entry: SignInCallback;
    try {
      entry = JSON.parse(text) as SignInCallback;
    } catch {
      console.error(TAG, "Dropped an unreadable pending sign-in callback");
      return;
    }
    const age = Date.now() - Number(entry?.timestamp);
    if (!(age >= 0 && age < PENDING_CALLBACK_MAX_AGE_MS)) {
      console.log(TAG, "Dropped an expired pending sign-in callback");
      return;
    }
    void process(entry);
  }

  return { process, checkPendingEntry, dispose: unsubscribe };
}

// Feeds every source into the processor; the returned function stops listening.
export function watchSignInCallbacks(processor: SignInCallbackProcessor): () => void {
  const stop = watchDeepLinkCallbacks<SignInCallback>({
    event: SIGN_IN_CALLBACK_EVENT,
    deliver: (payload) => void processor.process(payload),
    checkPending: () => processor.checkPendingEntry(),
    onListenFailed: (failure) => console.error(TAG, "Failed to listen for sign-in callbacks:", errorText(failure)),
  });
  const { tinselGateToken, tinselGateUser } = useStudioStore.getState();
  if (tinselGateToken && !tinselGateUser) void fetchTinselgateProfile();
  return stop;
}
