import http from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { checkBannerUpdate, checkForStudioUpdates } from "@/lib/updates";
import { installShell } from "./support/fake-shell";

// A gateway stand-in on loopback: answers the two update routes from what the test sets.
let reply: { status: number; body: unknown } = { status: 200, body: {} };
const requests: http.IncomingMessage[] = [];
let server: http.Server;
let gateway = "";

beforeAll(async () => {
  server = http.createServer((req, res) => {
    requests.push(req);
    res.writeHead(reply.status, { "content-type": "application/json" });
    res.end(JSON.stringify(reply.body));
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  gateway = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});
afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));
beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  requests.length = 0;
  installShell({ get_app_version: () => "3.1.3" });
});
afterEach(() => {
  delete window.__MARROWDESK__;
});

describe("checkForStudioUpdates", () => {
  it("offers only a newer version and sends the studio's identity", async () => {
    reply = { status: 200, body: { version: "v3.2", forceUpdate: false, releaseUrl: "https://r.example/3.2" } };
    await expect(checkForStudioUpdates(gateway, "tok", "org1")).resolves.toMatchObject({ version: "v3.2" });
    expect(requests[0].url).toBe("/v1/studio/updates");
    expect(requests[0].headers).toMatchObject({
      authorization: "Bearer tok",
      "x-organization-id": "org1",
      "x-studio-version": "3.1.3",
    });
    for (const version of ["v3.1.3", "3.1.3-beta", "3.0.9"]) {
      reply = { status: 200, body: { version, forceUpdate: true, releaseUrl: "" } };
      await expect(checkForStudioUpdates(gateway, "tok", "org1")).resolves.toBeNull();
    }
    reply = { status: 500, body: {} };
    await expect(checkForStudioUpdates(gateway, "tok", "org1")).resolves.toBeNull();
    expect(console.log).toHaveBeenCalledWith("[Updater] Failed to check for updates:", 500);
  });
});

describe("checkBannerUpdate", () => {
  it.each([
    ["v3.2.0", true],
    ["3.1.3", false],
    ["v3.0.0", true], // an older release differs from the running one as well
    ["3.1.3-beta", true],
  ])("release %s gives available %s", async (tag, available) => {
    reply = { status: 200, body: { tag_name: tag, html_url: "https://r.example/latest" } };
    const result = await checkBannerUpdate(gateway, "tok", null, "https://api.example/repos/x/releases/latest");
    expect(result.available).toBe(available);
    expect(requests[0].url).toBe(`/v1/updates?url=${encodeURIComponent("https://api.example/repos/x/releases/latest")}`);
    expect(requests[0].headers["x-organization-id"]).toBe("");
  });

  it("is silent about 401 and logs other failures", async () => {
    reply = { status: 401, body: {} };
    await expect(checkBannerUpdate(gateway, "tok", "o", "u")).resolves.toEqual({ available: false });
    expect(console.log).not.toHaveBeenCalled();
    reply = { status: 502, body: {} };
    await expect(checkBannerUpdate(gateway, "tok", "o", "u")).resolves.toEqual({ available: false });
    expect(console.log).toHaveBeenCalledWith("[API] Gateway update check failed, user requires passing through gateway.");
  });
});
