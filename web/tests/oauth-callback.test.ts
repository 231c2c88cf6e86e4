import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { getPendingOAuthCallback, PENDING_OAUTH_CALLBACK_KEY, storeOAuthCallback } from "@/lib/bridge";

const params = { code: "the-code", state: "the-state", error: null, error_description: null };
const FIVE_MINUTES = 300_000;

beforeEach(() => {
  vi.useFakeTimers({ now: new Date("2026-03-01T12:00:00Z") });
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  window.localStorage.clear();
});
afterEach(() => vi.useRealTimers());

describe("pending OAuth callback", () => {
  it("is handed out once while at most five minutes old", () => {
    storeOAuthCallback(params);
    vi.advanceTimersByTime(FIVE_MINUTES - 1);
    expect(getPendingOAuthCallback()).toEqual({ ...params, timestamp: new Date("2026-03-01T12:00:00Z").getTime() });
    expect(getPendingOAuthCallback()).toBeNull();
  });

  it("is still handed out at exactly five minutes", () => {
    storeOAuthCallback(params);
    vi.advanceTimersByTime(FIVE_MINUTES);
    expect(getPendingOAuthCallback()?.code).toBe("the-code");
  });

  it("is removed and not handed out once older than five minutes", () => {
    storeOAuthCallback(params);
    vi.advanceTimersByTime(FIVE_MINUTES + 1);
    expect(getPendingOAuthCallback()).toBeNull();
    expect(window.localStorage.getItem(PENDING_OAUTH_CALLBACK_KEY)).toBeNull();
  });

  it("reads an entry the backend wrote, and gives null for none or for a broken one", () => {
    expect(getPendingOAuthCallback()).toBeNull();
    window.localStorage.setItem(PENDING_OAUTH_CALLBACK_KEY, JSON.stringify({ ...params, timestamp: Date.now() - 1000 }));
    expect(getPendingOAuthCallback()?.state).toBe("the-state");
    window.localStorage.setItem(PENDING_OAUTH_CALLBACK_KEY, "{not json");
    expect(getPendingOAuthCallback()).toBeNull();
    window.localStorage.setItem(PENDING_OAUTH_CALLBACK_KEY, JSON.stringify(params));
    expect(getPendingOAuthCallback()).toBeNull();
  });

  it("never logs the code or the state", () => {
    storeOAuthCallback(params);
    getPendingOAuthCallback();
    const logged = vi.mocked(console.log).mock.calls.flat().join(" ");
    expect(logged).not.toMatch(/the-code|the-state/);
  });
});
