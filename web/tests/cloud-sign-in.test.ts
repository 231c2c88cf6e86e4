import { afterEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_API_KEY } from "../../tests/fixtures/cloud/index.mjs";
import type { SignInQuestion, SignInToast } from "@/lib/account";
import { cloudPage, type StandIns, useCloudStandIns } from "./support/cloud-page";
import { browserStorageText } from "./support/store-support";

let standIns: StandIns;
useCloudStandIns((started) => {
  standIns = started;
  standIns.cloud.state.users["user-2"] = { id: "user-2", email: "eve@example.test", firstName: "Eve", lastName: "", organizations: [] };
});
afterEach(() => {
  vi.useRealTimers();
});

const EVENT = "tinselgate-auth-callback";
const PENDING_KEY = "pending_tinselgate_auth_callback";
const profileRequests = () => standIns.cloud.requestsTo("/api/v1/auth/profile");
// The configured cloud API on a loopback port where nothing listens.
const useUnreachableCloud = async () => (await import("@/lib/stores")).useStudioStore.getState().setTinselgateApiUrl("http://127.0.0.1:1/api/v1");
const callback = (token: string | null, more: Record<string, unknown> = {}) =>
  ({ token, apiUrl: null, error: null, error_description: null, ...more });

// A page whose callback handler records its toasts and answers confirmations with `answer`.
async function signInPage(options: { answer?: boolean; secrets?: Record<string, string>; stored?: Record<string, string> } = {}) {
  const page = await cloudPage(standIns, { secrets: options.secrets, stored: options.stored, answers: { open_external_url: () => null } });
  const account = await import("@/lib/account");
  const toasts: SignInToast[] = [];
  const questions: SignInQuestion[] = [];
  const processor = account.createSignInCallbackProcessor({
    notify: (toast) => toasts.push(toast),
    confirmSignIn: (question) => {
      questions.push(question);
      return options.answer ?? false;
    },
  });
  return { ...page, account, processor, toasts, questions };
}

describe("deep-link sign-in", () => {
  it("takes each delivery of one sign-in once, the pending entry read and removed, the token kept only as a secret", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date("2026-12-15T12:00:00.250Z"));
    const { account, processor, toasts, questions, store, kept, shell } = await signInPage();
    await account.startBrowserSignIn();
    expect(shell.calls).toContainEqual(["open_external_url", { url: standIns.cloud.authUrl }]);
    const stop = account.watchSignInCallbacks(processor);
    const token = standIns.cloud.issueToken("user-1");
    const timestamp = Date.now();

    window.dispatchEvent(new CustomEvent(EVENT, { detail: callback(token, { timestamp }) }));
    await vi.waitFor(() => expect(toasts).toHaveLength(1));
    await vi.waitFor(() => expect(shell.calls.some(([command]) => command === "plugin:credentials|set")).toBe(true));
    // The backend's event carries no timestamp: it is still the same link.
    shell.emit(EVENT, callback(token));
    vi.setSystemTime(Date.now() + 1500);
    shell.emit(EVENT, callback(token));
    localStorage.setItem(PENDING_KEY, JSON.stringify(callback(token, { timestamp })));
    window.dispatchEvent(new Event("focus"));
    await vi.waitFor(() => expect(localStorage.getItem(PENDING_KEY)).toBeNull());
    stop();

    expect(profileRequests()).toHaveLength(1);
    expect(toasts).toEqual([{ kind: "success", message: "Welcome back, Ada!" }]);
    expect(questions).toEqual([]);
    expect(store.getState()).toMatchObject({ tinselGateToken: token, tinselGateUser: { id: "user-1" }, currentOrganizationId: "org-1" });
    await vi.waitFor(() => expect(kept.tinselgate_jwt_token).toBe(token));
    expect(browserStorageText()).not.toContain(token);
  });

  it("asks after the profile fetch when the studio started no sign-in, and keeps the state when declined", async () => {
    for (const answer of [false, true]) {
      const { processor, toasts, questions, store } = await signInPage({ answer });
      standIns.cloud.clearRequests();
      await processor.process(callback(standIns.cloud.issueToken("user-1"), { timestamp: Date.now() }));
      expect(profileRequests()).toHaveLength(1);
      expect(questions).toEqual([{ text: "Sign in as ada@example.test?", email: "ada@example.test", replacing: null }]);
      expect(store.getState().tinselGateToken !== null).toBe(answer);
      expect(toasts.at(-1)!.kind).toBe(answer ? "success" : "error");
    }
  });

  it("asks once for the deliveries of one link, and a declined token is not asked about again", async () => {
    const { processor, toasts, questions, store } = await signInPage({ answer: false });
    const token = standIns.cloud.issueToken("user-1");
    await Promise.all([processor.process(callback(token, { timestamp: 7 })), processor.process(callback(token))]);
    await processor.process(callback(token, { timestamp: 8 }));
    // One link's deliveries are one callback, whatever timestamps they carry.
    expect(profileRequests()).toHaveLength(1);
    expect(questions).toHaveLength(1);
    expect(toasts).toEqual([{ kind: "error", message: "Sign-in cancelled." }]);
    expect(store.getState().tinselGateToken).toBeNull();
  });

  it("always asks before replacing a signed-in account, even during a studio sign-in", async () => {
    const ada = { id: "user-1", email: "ada@example.test", organizations: [] };
    const { account, processor, questions, store } = await signInPage({
      secrets: { tinselgate_jwt_token: "ada-token" }, stored: { tinselgate_user: JSON.stringify(ada) },
    });
    account.noteStudioSignInStarted();
    await processor.process(callback(standIns.cloud.issueToken("user-2"), { timestamp: 1 }));
    expect(questions).toEqual([{ text: "Sign in as eve@example.test?", email: "eve@example.test", replacing: ada }]);
    expect(store.getState()).toMatchObject({ tinselGateToken: "ada-token", tinselGateUser: ada });
  });

  it("forgets a studio sign-in after ten minutes", async () => {
    const { account } = await signInPage();
    vi.useFakeTimers({ toFake: ["Date"] });
    account.noteStudioSignInStarted();
    vi.setSystemTime(Date.now() + 10 * 60 * 1000 - 1);
    expect(account.studioSignInPending()).toBe(true);
    vi.setSystemTime(Date.now() + 2);
    expect(account.studioSignInPending()).toBe(false);
  });

  it.each([
    { what: "a foreign origin is ignored", apiUrl: "http://127.0.0.2:9/api/v1", stored: (s: StandIns) => s.cloud.apiUrl },
    { what: "the configured origin is kept", apiUrl: "SAME/", stored: (s: StandIns) => s.cloud.apiUrl },
  ])("callback apiUrl: $what", async ({ apiUrl, stored }) => {
    const { account, processor, store } = await signInPage();
    account.noteStudioSignInStarted();
    await processor.process(callback(standIns.cloud.issueToken("user-1"), { apiUrl: apiUrl.replace("SAME", standIns.cloud.apiUrl), timestamp: 2 }));
    expect(profileRequests()).toHaveLength(1);
    expect(store.getState().tinselGateApiUrl).toBe(stored(standIns));
    expect(store.getState().tinselGateUser?.id).toBe("user-1");
  });

  it.each([
    { given: callback(null, { error: "access_denied", error_description: "User said no" }), toast: "Authentication error: User said no" },
    { given: callback(null, { error: "access_denied" }), toast: "Authentication error: access_denied" },
    { given: callback(null), toast: "Authentication token not received. Please try again." },
    { given: callback("unknown-token"), toast: "Authentication token is invalid or expired. Please try again." },
  ])("$toast", async ({ given, toast }) => {
    const { account, processor, toasts, store } = await signInPage({ answer: true });
    account.noteStudioSignInStarted();
    await processor.process(given);
    expect(toasts).toEqual([{ kind: "error", message: toast }]);
    expect(store.getState().tinselGateToken).toBeNull();
  });

  it("an error link shows its toast once however it arrives, and one the studio did not ask for shows nothing", async () => {
    const { account, processor, toasts } = await signInPage();
    const link = callback(null, { error: "access_denied", error_description: "<b>any text</b>" });
    await processor.process(link);
    expect(toasts).toEqual([]);
    const logged = vi.mocked(console.log).mock.calls.flat().join(" ");
    expect(logged).not.toMatch(/access_denied|any text/);

    account.noteStudioSignInStarted();
    const again = callback(null, { error: "server_error", error_description: "Try later" });
    await processor.process({ ...again, timestamp: Date.now() });
    await processor.process(again);
    expect(toasts).toEqual([{ kind: "error", message: "Authentication error: Try later" }]);
  });

  it.each([
    { what: "unreachable cloud", given: async () => (await useUnreachableCloud(), standIns.cloud.issueToken("user-1")) },
    { what: "unknown token", given: () => "unknown-token-0123456789" },
    { what: "failing cloud", given: () => (standIns.cloud.replyOnce("GET", "/api/v1/auth/profile", { status: 500, body: {} }), standIns.cloud.issueToken("user-1")) },
    { what: "reply that is not JSON", given: () => (standIns.cloud.replyOnce("GET", "/api/v1/auth/profile", { status: 200, body: "<html>" }), standIns.cloud.issueToken("user-1")) },
  ])("a token link the studio did not ask for that cannot be verified ($what) shows nothing and logs no value", async ({ given }) => {
    const { processor, toasts, questions, store } = await signInPage({ answer: true });
    const token = await given();
    localStorage.setItem(PENDING_KEY, JSON.stringify(callback(token, { timestamp: Date.now() })));
    await processor.process(callback(token, { timestamp: Date.now() }));
    expect(toasts).toEqual([]);
    expect(questions).toEqual([]);
    expect(store.getState().tinselGateToken).toBeNull();
    expect(localStorage.getItem(PENDING_KEY)).toBeNull();
    const logged = (["log", "warn", "error"] as const).flatMap((level) => vi.mocked(console[level]).mock.calls.flat()).map(String).join(" ");
    expect(logged).toContain("could not be verified");
    expect(logged).not.toContain(token);
  });

  it("removes the stored copy of an error link once it is handled, started here or not, and leaves another link's entry", async () => {
    const { account, processor } = await signInPage();
    const link = callback(null, { error: "access_denied", error_description: "No" });
    const other = JSON.stringify(callback(null, { error: "server_error", timestamp: Date.now() }));
    for (const started of [false, true]) {
      if (started) account.noteStudioSignInStarted();
      localStorage.setItem(PENDING_KEY, other);
      await processor.process({ ...link, error_description: `${link.error_description} ${started}` });
      expect(localStorage.getItem(PENDING_KEY)).toBe(other);
      const delivered = { ...link, error_description: `again ${started}` };
      localStorage.setItem(PENDING_KEY, JSON.stringify({ ...delivered, timestamp: Date.now() }));
      await processor.process(delivered);
      expect(localStorage.getItem(PENDING_KEY)).toBeNull();
    }
  });

  it.each([
    { age: 299_000, processed: true },
    { age: 301_000, processed: false },
    { age: null, processed: false },
  ])("a pending entry aged $age ms is processed: $processed", async ({ age, processed }) => {
    const { account, processor, toasts } = await signInPage();
    account.noteStudioSignInStarted();
    const entry = callback(standIns.cloud.issueToken("user-1"), age === null ? {} : { timestamp: Date.now() - age });
    localStorage.setItem(PENDING_KEY, JSON.stringify(entry));
    processor.checkPendingEntry();
    expect(localStorage.getItem(PENDING_KEY)).toBeNull();
    if (processed) await vi.waitFor(() => expect(toasts).toHaveLength(1));
    expect(profileRequests()).toHaveLength(processed ? 1 : 0);
  });

  it("drops the stored copy of a delivered token at once, and leaves another token's entry to its check", async () => {
    const { account, processor, toasts } = await signInPage();
    account.noteStudioSignInStarted();
    const token = standIns.cloud.issueToken("user-1");
    const other = JSON.stringify(callback("someone-else", { timestamp: Date.now() }));
    localStorage.setItem(PENDING_KEY, other);
    await processor.process(callback(token));
    expect(localStorage.getItem(PENDING_KEY)).toBe(other);
    // As the backend delivers: the entry stored, then the window event.
    localStorage.setItem(PENDING_KEY, JSON.stringify(callback(token, { timestamp: Date.now() })));
    await processor.process(callback(token, { timestamp: Date.now() }));
    expect(localStorage.getItem(PENDING_KEY)).toBeNull();
    expect(toasts.map((t) => t.kind)).toEqual(["success"]);
  });

  it("removes an unreadable pending entry at once", async () => {
    const { processor } = await signInPage();
    localStorage.setItem(PENDING_KEY, '{"token":"secret-token-text');
    processor.checkPendingEntry();
    expect(localStorage.getItem(PENDING_KEY)).toBeNull();
  });
});

describe("API-key sign-in", () => {
  const hex = "0123456789abcdef".repeat(4);
  it.each([
    { key: "   ", error: "Please enter an API key", requests: 0 },
    { key: `tg_${hex.slice(1)}`, error: "FORMAT", requests: 0 },
    { key: `tg_${hex}0`, error: "FORMAT", requests: 0 },
    { key: `xx_${hex}`, error: "FORMAT", requests: 0 },
    { key: `tg_${hex.slice(0, 63)}g`, error: "FORMAT", requests: 0 },
    { key: `tg_${hex.toUpperCase()}`, error: "Invalid, revoked, or expired API key", requests: 1 },
  ])("$key gives $error", async ({ key, error, requests }) => {
    const { account, store } = await signInPage();
    expect(await account.signInWithApiKey(key)).toBe(error === "FORMAT" ? account.API_KEY_FORMAT_TEXT : error);
    expect(standIns.cloud.requestsTo("/api/v1/api-keys/auth")).toHaveLength(requests);
    expect(store.getState().tinselGateToken).toBeNull();
  });

  it("signs in with a valid key, keeping key and tokens out of browser storage", async () => {
    const { account, store, kept } = await signInPage();
    expect(await account.signInWithApiKey(DEFAULT_API_KEY)).toBeNull();
    const [request] = standIns.cloud.requestsTo("/api/v1/api-keys/auth");
    expect(request.json).toEqual({ apiKey: DEFAULT_API_KEY });
    expect(request.headers.authorization).toBeUndefined();
    const state = store.getState();
    expect(state.tinselGateUser).toMatchObject({ id: "user-1", organizations: ["org-1"], hasCompletedOnboarding: true });
    expect(state.currentOrganizationId).toBe("org-1");
    await vi.waitFor(() => expect(kept).toMatchObject({
      tinselgate_api_key: DEFAULT_API_KEY, tinselgate_jwt_token: state.tinselGateToken, tinselgate_refresh_token: state.tinselGateRefreshToken,
    }));
    const storage = browserStorageText();
    for (const secret of [DEFAULT_API_KEY, state.tinselGateToken!, state.tinselGateRefreshToken!]) expect(storage).not.toContain(secret);
  });

  it.each([
    { reply: "without user", data: { accessToken: "t1", organization: { id: "org-1" } } },
    { reply: "with a user that is text", data: { accessToken: "t1", user: "user-1" } },
    { reply: "with a user without id", data: { accessToken: "t1", user: { email: "ada@example.test" } } },
    { reply: "without token", data: { user: { id: "user-1", email: "ada@example.test" } } },
  ])("a success reply $reply gives the connection text and signs nobody in", async ({ data }) => {
    const { account, store } = await signInPage();
    standIns.cloud.replyOnce("POST", "/api/v1/api-keys/auth", { status: 200, body: { success: true, data } });
    expect(await account.signInWithApiKey(DEFAULT_API_KEY)).toBe(account.API_KEY_CONNECTION_TEXT);
    expect(store.getState()).toMatchObject({ tinselGateToken: null, tinselGateUser: null, currentOrganizationId: null });
  });

  it("sends the key to the build's default cloud API, not to the address a sign-in link stored", async () => {
    vi.stubEnv("NEXT_PUBLIC_CLOUD_API_URL", `${standIns.cloud.apiUrl}/`);
    try {
      const { account, store } = await signInPage({ stored: { tinselgate_api_url: "http://127.0.0.1:1/api/v1" } });
      expect(store.getState().tinselGateApiUrl).toBe("http://127.0.0.1:1/api/v1");
      expect(await account.signInWithApiKey(DEFAULT_API_KEY)).toBeNull();
      expect(standIns.cloud.requestsTo("/api/v1/api-keys/auth")).toHaveLength(1);
    } finally {
      vi.unstubAllEnvs();
    }
  });

  it("a failing cloud gives the server's message, an unreachable one the connection text", async () => {
    const { account, store } = await signInPage();
    standIns.cloud.replyOnce("POST", "/api/v1/api-keys/auth", { status: 429, body: { message: "Slow down" } });
    expect(await account.signInWithApiKey(DEFAULT_API_KEY)).toBe("Slow down");
    store.getState().setTinselgateApiUrl("http://127.0.0.1:1/api/v1");
    expect(await account.signInWithApiKey(DEFAULT_API_KEY)).toBe("Failed to authenticate. Please check your connection and try again.");
  });
});
