import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  compareVersions,
  downloadAndInstallUpdate,
  formatBytes,
  isUpdatePostponed,
  POSTPONE_KEY,
  postponeUpdate,
  progressChannelEvent,
  shouldShowUpdate,
} from "@/lib/updates";
import { deferred, installShell } from "./support/fake-shell";

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  localStorage.clear();
});
afterEach(() => {
  delete window.__MARROWDESK__;
});

describe("compareVersions", () => {
  it.each([
    ["v3.1.3", "3.1.3", 0],
    ["3.2", "3.1.3", 1],
    ["3.1.3-beta", "3.1.3", 0], // the third part reads as 3
    ["3.1.10", "3.1.9", 1],
    ["3.0.9", "3.1.3", -1],
    ["x.1", "0.1.0", 0],
    ["3.1.3.9", "3.1.3", 0], // only three parts count
  ])("%s against %s gives %i", (a, b, order) => {
    expect(compareVersions(a, b)).toBe(order);
    expect(compareVersions(b, a)).toBe(-order || 0);
  });
});

describe("formatBytes", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1 KB"],
    [1536, "1.5 KB"],
    [1.5 * 1024 * 1024, "1.5 MB"],
    [1024 ** 3, "1 GB"],
    [1024 ** 4, "1024 GB"], // clamped at GB, value and unit alike
  ])("%d bytes read %s", (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });
});

describe("postponement", () => {
  const hour = 60 * 60 * 1000;
  const optional = { version: "3.2.0", forceUpdate: false, releaseUrl: "https://example.test/r" };
  const forced = { ...optional, forceUpdate: true };

  it("hides optional updates for 24 hours, never a forced one", () => {
    const start = 1_700_000_000_000;
    postponeUpdate("3.2.0", start);
    expect(JSON.parse(localStorage.getItem(POSTPONE_KEY)!)).toEqual({ timestamp: start, version: "3.2.0" });
    expect(console.log).toHaveBeenCalledWith("[Updater] Update postponed for 24 hours");

    const later = start + 23 * hour;
    expect(isUpdatePostponed(later)).toBe(true);
    expect(shouldShowUpdate({ ...optional, version: "9.9.9" }, later)).toBe(false); // any version
    expect(shouldShowUpdate(forced, later)).toBe(true);

    const expired = start + 24 * hour + 1;
    expect(shouldShowUpdate(optional, expired)).toBe(true);
    expect(localStorage.getItem(POSTPONE_KEY)).toBeNull();
  });

  it("treats an unreadable entry as no postponement", () => {
    localStorage.setItem(POSTPONE_KEY, "{not json");
    expect(isUpdatePostponed()).toBe(false);
    expect(shouldShowUpdate(optional)).toBe(true);
  });
});

describe("downloadAndInstallUpdate", () => {
  it("fails outside the desktop window", async () => {
    await expect(downloadAndInstallUpdate(() => {})).rejects.toThrow("Updates are only available in the desktop app");
  });

  it("fails without an offered update and never downloads", async () => {
    const { calls } = installShell({ "plugin:updater|check": () => null });
    await expect(downloadAndInstallUpdate(() => {})).rejects.toThrow("No update available");
    expect(calls.map(([command]) => command)).toEqual(["plugin:updater|check"]);
  });

  it("reports the channel's progress, then restarts", async () => {
    const installed = deferred<null>();
    let channel = "";
    const { calls, emit } = installShell({
      "plugin:updater|check": () => ({ version: "3.2.0" }),
      "plugin:updater|download_and_install": (args) => {
        channel = args.channel as string;
        return installed.promise;
      },
      "plugin:process|restart": () => null,
    });
    const progress: Array<[number, number | null]> = [];
    const done = downloadAndInstallUpdate((downloaded, total) => progress.push([downloaded, total]));
    await vi.waitFor(() => expect(channel).not.toBe(""));
    const event = progressChannelEvent(channel);
    emit(event, { event: "Started", data: { contentLength: 300 } });
    emit(event, { event: "Progress", data: { chunkLength: 100 } });
    emit(event, { event: "Progress", data: { chunkLength: 200 } });
    emit(event, { event: "Finished" });
    installed.resolve(null);
    await done;
    expect(progress).toEqual([
      [100, 300],
      [300, 300],
    ]);
    expect(calls.map(([command]) => command)).toEqual([
      "plugin:updater|check",
      "plugin:updater|download_and_install",
      "plugin:process|restart",
    ]);
  });

  it("reports a download without an announced size with a null total and passes failures on", async () => {
    let channel = "";
    const { calls, emit } = installShell({
      "plugin:updater|check": () => ({ version: "3.2.0" }),
      "plugin:updater|download_and_install": (args) => {
        channel = args.channel as string;
        emit(progressChannelEvent(channel), { event: "Started", data: { contentLength: null } });
        emit(progressChannelEvent(channel), { event: "Progress", data: { chunkLength: 5 } });
        throw "The update's signature does not match its content";
      },
    });
    const progress: Array<[number, number | null]> = [];
    await expect(downloadAndInstallUpdate((d, t) => progress.push([d, t]))).rejects.toThrow(
      "The update's signature does not match its content",
    );
    expect(progress).toEqual([[5, null]]);
    expect(calls.map(([command]) => command)).not.toContain("plugin:process|restart");
  });
});
