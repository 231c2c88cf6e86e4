import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { UpdateBanner, UpdateChecker, UpdateDialog, UPDATE_CHECK_DELAY_MS } from "@/components/updates";
import { POSTPONE_KEY, type UpdateInfo } from "@/lib/updates";
import { deferred, installShell } from "./support/fake-shell";

const optional: UpdateInfo = { version: "3.2.0", forceUpdate: false, releaseUrl: "https://r.example/3.2.0" };

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  localStorage.clear();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete window.__MARROWDESK__;
});

describe("UpdateChecker", () => {
  async function mount(props: { token: string | null; organizationId: string | null }, info: UpdateInfo | null) {
    const check = vi.fn(async () => info);
    render(<UpdateChecker gatewayUrl="http://127.0.0.1:9" check={check} {...props} />);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(UPDATE_CHECK_DELAY_MS - 1);
    });
    const early = check.mock.calls.length;
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1);
    });
    return { check, early };
  }

  beforeEach(() => {
    vi.useFakeTimers();
    installShell({});
  });

  it("asks nothing without a token or an organization", async () => {
    for (const props of [{ token: null, organizationId: "o" }, { token: "t", organizationId: null }]) {
      const { check } = await mount(props, optional);
      expect(check).not.toHaveBeenCalled();
    }
  });

  it("asks once, 3 s after start, and shows the notice of an optional update", async () => {
    const { check, early } = await mount({ token: "t", organizationId: "o" }, optional);
    expect(early).toBe(0);
    expect(check).toHaveBeenCalledTimes(1);
    expect(screen.getByText("Version 3.2.0 is ready to install")).toBeTruthy();
    fireEvent.click(screen.getByText("Later"));
    expect(screen.queryByText("Update Available")).toBeNull();
    expect(JSON.parse(localStorage.getItem(POSTPONE_KEY)!).version).toBe("3.2.0");
  });

  it("keeps a postponed optional update hidden but opens a forced one", async () => {
    localStorage.setItem(POSTPONE_KEY, JSON.stringify({ timestamp: Date.now(), version: "3.1.9" }));
    await mount({ token: "t", organizationId: "o" }, optional);
    expect(screen.queryByText("Update Available")).toBeNull();
    await mount({ token: "t", organizationId: "o" }, { ...optional, forceUpdate: true });
    expect(screen.getByText("Update Required")).toBeTruthy();
    expect(screen.queryByText("Remind Later")).toBeNull();
  });
});

describe("UpdateDialog", () => {
  it("shows the notes without the marker, first 10 lines", () => {
    const notes = ["[FORCE_UPDATE] Faster start", ...Array.from({ length: 11 }, (_, i) => `line ${i + 2}`)].join("\n");
    render(<UpdateDialog info={{ ...optional, notes }} onRemindLater={() => {}} />);
    expect(screen.getByText("Faster start")).toBeTruthy();
    expect(screen.getByText("line 10")).toBeTruthy();
    expect(screen.queryByText("line 11")).toBeNull();
    expect(document.body.textContent).not.toContain("FORCE_UPDATE");
  });

  it("shows progress without a total at 0 percent, then a failure with Try Again and Manual", async () => {
    installShell({});
    const finished = deferred<void>();
    const install = vi.fn(async (onProgress: (d: number, t: number | null) => void) => {
      onProgress(1536, null);
      await finished.promise;
    });
    const opened: string[] = [];
    render(<UpdateDialog info={optional} onRemindLater={() => {}} install={install} openReleasePage={(u) => opened.push(u)} />);
    fireEvent.click(screen.getByText("Update Now"));
    await screen.findByText("Downloading...");
    expect(screen.getByTestId("update-size").textContent).toBe("1.5 KB");
    expect(screen.getByRole("progressbar").getAttribute("aria-valuenow")).toBe("0");
    expect((screen.getByText("Installing...") as HTMLButtonElement).disabled).toBe(true);
    expect(screen.queryByText("Remind Later")).toBeNull();
    await act(async () => finished.reject(new Error("No update available")));
    expect(await screen.findByText("No update available")).toBeTruthy();
    expect(screen.getByText("Try Again")).toBeTruthy();
    fireEvent.click(screen.getByText("Manual"));
    expect(opened).toEqual([optional.releaseUrl]);
  });

  it("opens the release page outside the desktop window", () => {
    const opened: string[] = [];
    const install = vi.fn();
    render(<UpdateDialog info={optional} onRemindLater={() => {}} install={install} openReleasePage={(u) => opened.push(u)} />);
    fireEvent.click(screen.getByText("Update Now"));
    expect(opened).toEqual([optional.releaseUrl]);
    expect(install).not.toHaveBeenCalled();
  });
});

describe("UpdateBanner", () => {
  it("is shown only for an available release", async () => {
    const { unmount } = render(<UpdateBanner check={async () => ({ available: false, latestVersion: "3.1.3", url: "u" })} />);
    await act(async () => {});
    expect(screen.queryByText("Update Available")).toBeNull();
    unmount();
    render(<UpdateBanner check={async () => ({ available: true, latestVersion: "3.2.0", url: "https://r.example" })} />);
    expect(await screen.findByText("Update Available")).toBeTruthy();
    expect(screen.getByText(/Version 3.2.0 is now available/)).toBeTruthy();
  });
});
