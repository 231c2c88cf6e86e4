import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { DEFAULT_API_KEY, startStandIns } from "../../tests/fixtures/cloud/index.mjs";
import { TinselgateOnboarding } from "@/components/cloud";
import { ToastProvider } from "@/components/ui";
import { loadSecrets } from "@/lib/bridge/secrets";
import { useStudioStore } from "@/lib/stores";
import { installShell } from "./support/fake-shell";
import { browserStorageText, credentialStore } from "./support/store-support";

let standIns: Awaited<ReturnType<typeof startStandIns>>;
const kept: Record<string, string> = {};
const opened: string[] = [];

beforeAll(async () => {
  standIns = await startStandIns();
  localStorage.setItem("tinselgate_api_url", standIns.cloud.apiUrl);
  localStorage.setItem("tinselgate_auth_url", standIns.cloud.authUrl);
  installShell({ ...credentialStore(kept), open_external_url: ({ url }) => (opened.push(url as string), null) });
  await loadSecrets();
  useStudioStore.getState().hydrate();
});
afterAll(async () => {
  cleanup();
  delete window.__MARROWDESK__;
  await standIns.close();
});

describe("sign-in dialog", () => {
  it("refuses a malformed key without a request, opens the console, and closes once a key signs in", async () => {
    for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
    const onConnected = vi.fn();
    render(<ToastProvider><TinselgateOnboarding onConnected={onConnected} /></ToastProvider>);
    const field = await screen.findByLabelText("Your API Key");
    const submit = screen.getByRole("button", { name: "Sign In with API Key" });
    expect(submit).toHaveProperty("disabled", true);

    fireEvent.change(field, { target: { value: DEFAULT_API_KEY.slice(0, -1) } });
    fireEvent.click(submit);
    expect(await screen.findByText(/must be "tg_" followed by 64 hexadecimal characters/)).toBeTruthy();
    expect(standIns.cloud.requestsTo("/api/v1/api-keys/auth")).toEqual([]);

    fireEvent.click(screen.getByRole("button", { name: "Tinselgate Settings" }));
    await waitFor(() => expect(opened).toEqual([`${standIns.cloud.consoleUrl}/home/api-keys`]));

    fireEvent.change(field, { target: { value: DEFAULT_API_KEY } });
    fireEvent.keyDown(field, { key: "Enter" });
    await waitFor(() => expect(onConnected).toHaveBeenCalledTimes(1));
    expect(screen.queryByLabelText("Your API Key")).toBeNull();
    expect(useStudioStore.getState().tinselGateUser?.email).toBe("ada@example.test");
    await waitFor(() => expect(kept.tinselgate_api_key).toBe(DEFAULT_API_KEY));
    expect(browserStorageText()).not.toContain(DEFAULT_API_KEY);
  });

  it("gives the button back with the error when a success reply carries no user", async () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    cleanup();
    useStudioStore.getState().clearTinselgateAuth();
    standIns.cloud.replyOnce("POST", "/api/v1/api-keys/auth", { status: 200, body: { success: true, data: { accessToken: "t1" } } });
    render(<ToastProvider><TinselgateOnboarding onConnected={() => {}} /></ToastProvider>);
    fireEvent.change(await screen.findByLabelText("Your API Key"), { target: { value: DEFAULT_API_KEY } });
    fireEvent.click(screen.getByRole("button", { name: "Sign In with API Key" }));
    expect(await screen.findByText("Failed to authenticate. Please check your connection and try again.")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Sign In with API Key" })).toHaveProperty("disabled", false);
    expect(useStudioStore.getState().tinselGateToken).toBeNull();
  });
});
