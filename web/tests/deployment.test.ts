import { afterEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_TOKEN } from "../../tests/fixtures/cloud/index.mjs";
import { cloudPage, type StandIns, useCloudStandIns } from "./support/cloud-page";
import type { RunProgress } from "@/lib/deploy";

let standIns: StandIns;
useCloudStandIns((started) => (standIns = started));
afterEach(() => vi.useRealTimers());

const ARCHIVE = "/tmp/zandor_deploy_1.zip";
const ARCHIVE_BYTES = [0x50, 0x4b, 0x05, 0x06, 1, 2, 3];
const SECRET_VALUE = "value-that-stays-private";

async function deploymentPage(answers: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  const page = await cloudPage(standIns, {
    secrets: { tinselgate_jwt_token: DEFAULT_TOKEN },
    answers: {
      prepare_deployment_package: () => ARCHIVE,
      scrape_env_vars: () => ({ API_SECRET: SECRET_VALUE }),
      "plugin:fs|read_file": () => ARCHIVE_BYTES,
      remove_deployment_package: () => null,
      open_external_url: () => null,
      ...answers,
    },
  });
  const deploy = await import("@/lib/deploy");
  const changes: RunProgress[] = [];
  const run = (projectId: string, organizationId: string | null = "org-1") =>
    deploy.runDeployment({ projectId, organizationId, localProjectPath: "/work/proj" }, (c) => changes.push(c));
  return { ...page, deploy, changes, run };
}

// Lets loopback replies arrive while the timers are fake; fails after a bounded number of turns.
async function until(condition: () => boolean) {
  for (let turn = 0; turn < 5000 && !condition(); turn++) await new Promise((resolve) => setImmediate(resolve));
  expect(condition()).toBe(true);
}
const nextUpload = () => `/storage/uploads/deployment-${standIns.cloud.state.issuedDeployments + 1}`;

const removals = (calls: Array<[string, Record<string, unknown>]>) => calls.filter(([c]) => c === "remove_deployment_package");
const loggedText = () =>
  (["log", "warn", "error"] as const).flatMap((m) => vi.mocked(console[m]).mock.calls.map((args) => args.map(String).join(" "))).join("\n");

describe("deployment run", () => {
  it("packs, uploads the archive bytes as a ZIP, confirms, opens the console page and removes the archive", async () => {
    const { run, shell, changes } = await deploymentPage();
    const id = await run("notes-server");
    expect(id).toBe(`deployment-${standIns.cloud.state.issuedDeployments}`);
    const deployment = standIns.cloud.state.deployments[id!];
    expect(deployment.upload.contentType).toBe("application/zip");
    expect([...deployment.upload.bytes]).toEqual(ARCHIVE_BYTES);
    expect(deployment.uploadComplete).toBe(true);
    expect(deployment.environmentVariables).toEqual({ API_SECRET: SECRET_VALUE });
    expect(shell.calls).toContainEqual(["plugin:fs|read_file", { path: ARCHIVE }]);
    expect(shell.calls).toContainEqual(["open_external_url", { url: `${standIns.cloud.origin}/studio/deployments/${id}` }]);
    expect(removals(shell.calls)).toEqual([["remove_deployment_package", { packagePath: ARCHIVE }]]);
    expect(changes.map((c) => c.stage).filter(Boolean)).toEqual(["preparing", "uploading", "confirming"]);
    expect(changes.at(-1)).toEqual({ stage: "confirming", progress: 90 });
    expect(loggedText()).not.toContain(SECRET_VALUE);
  });

  it.each([
    ["0123456789abcdef01234567", "org-1", undefined],
    ["notes-server", "org-1", "org-1"],
    ["notes-server", null, undefined],
  ])("project %s with organization %s sends organization %s", async (projectId, organizationId, sent) => {
    const { deploy } = await deploymentPage();
    expect(deploy.presignBody(projectId, organizationId).organizationId).toBe(sent);
  });

  it.each([
    ["an upload refused with an empty body", () => standIns.cloud.replyOnce("PUT", nextUpload(), { status: 403, body: "" }),
      "S3 upload failed (403): Forbidden"],
    ["an upload refused with a reason", () => standIns.cloud.replyOnce("PUT", nextUpload(), { status: 403, body: "<Error>SignatureDoesNotMatch</Error>" }),
      "S3 upload failed (403): <Error>SignatureDoesNotMatch</Error>"],
    ["an empty presign reply", () => standIns.cloud.replyOnce("POST", "/api/v1/studio/deployments/presign", { status: 200, body: { success: false } }),
      "Failed to get presigned URL: Presigned URL response was empty"],
    ["a refused presign", () => standIns.cloud.replyOnce("POST", "/api/v1/studio/deployments/presign", { status: 422, body: { error: { message: "Project is archived" } } }),
      "Failed to get presigned URL: Project is archived"],
  ])("fails on %s and still removes the archive", async (_case, script, text) => {
    const { run, shell, changes } = await deploymentPage();
    script();
    expect(await run("notes-server")).toBeNull();
    expect(changes.at(-1)).toEqual({ error: text, stage: "failed" });
    expect(removals(shell.calls)).toHaveLength(1);
  });

  it("fails with the packing error when the project cannot be packed, with nothing to remove", async () => {
    const { run, shell, changes } = await deploymentPage({ prepare_deployment_package: () => { throw "Project path does not exist"; } });
    expect(await run("notes-server")).toBeNull();
    expect(changes.at(-1)).toEqual({ error: "Failed to prepare deployment package: Project path does not exist", stage: "failed" });
    expect(removals(shell.calls)).toHaveLength(0);
  });

  it("refuses a plain http cloud address off this machine before sending the variables", async () => {
    const { run, store, changes } = await deploymentPage();
    store.getState().setTinselgateApiUrl("http://cloud.example.test/api/v1");
    expect(await run("notes-server")).toBeNull();
    expect(changes.at(-1)).toEqual({ error: "Failed to get presigned URL: The cloud address is not https", stage: "failed" });
  });
});

describe("deployment polling", () => {
  const statusRequests = (id: string) => standIns.cloud.requestsTo(`/api/v1/studio/deployments/${id}/status`);

  it("waits retryAfterMs up to 10000 ms, 2400 ms without it, 5000 ms after a failed request, and stops when live", async () => {
    const { run, deploy } = await deploymentPage();
    standIns.cloud.state.deploymentStatuses = [
      { status: "deploying", retryAfterMs: 30000 },
      { status: "queued" },
      { status: "completed", serviceUrl: "https://svc.example.test" },
    ];
    const id = (await run("notes-server"))!;
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const outcomes: string[] = [];
    const poller = new deploy.DeploymentPoller((o) => outcomes.push(o.kind));
    poller.start(id);
    await until(() => outcomes.length === 1);
    await vi.advanceTimersByTimeAsync(9999);
    expect(statusRequests(id)).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    await until(() => outcomes.length === 2);
    expect(outcomes).toEqual(["deploying", "waiting"]);
    standIns.cloud.replyOnce("GET", `/api/v1/studio/deployments/${id}/status`, { status: 500, body: {} });
    await vi.advanceTimersByTimeAsync(2399);
    expect(statusRequests(id)).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1);
    await until(() => statusRequests(id).length === 3);
    await vi.advanceTimersByTimeAsync(4999);
    await until(() => vi.mocked(console.error).mock.calls.some(([line]) => line === "[Deployment] Status request failed:"));
    expect(statusRequests(id)).toHaveLength(3);
    await vi.advanceTimersByTimeAsync(1);
    await until(() => outcomes.length === 3);
    expect(outcomes).toEqual(["deploying", "waiting", "completed"]);
    await vi.advanceTimersByTimeAsync(60000);
    expect(statusRequests(id)).toHaveLength(4);
  });

  it("ends with the status text when rejected without a message, and a restart follows only the new id", async () => {
    const { deploy } = await deploymentPage();
    expect(deploy.pollOutcome({ status: "rejected" })).toMatchObject({ kind: "failed", message: "Deployment rejected" });
    expect(deploy.pollOutcome({ status: "expired", errorMessage: "Timed out" })).toMatchObject({ message: "Timed out" });

    const first = "a/b";
    standIns.cloud.state.deployments[first] = { statuses: [{ status: "deploying" }] };
    standIns.cloud.state.deployments.second = { statuses: [{ status: "deploying" }] };
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const seen: string[] = [];
    const poller = new deploy.DeploymentPoller((o) => seen.push(o.kind));
    poller.start(first);
    poller.start("second");
    for (let poll = 1; poll <= 3; poll++) {
      await until(() => seen.length === poll);
      await vi.advanceTimersByTimeAsync(2400);
    }
    poller.stop();
    await vi.advanceTimersByTimeAsync(24000);
    expect(statusRequests("a%2Fb").length).toBeLessThanOrEqual(1);
    expect(statusRequests("second")).toHaveLength(4);
  });
});
