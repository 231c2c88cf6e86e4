import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { DEFAULT_TOKEN } from "../../tests/fixtures/cloud/index.mjs";
import { cloudPage, type StandIns, useCloudStandIns } from "./support/cloud-page";
import { scaled } from "./support/time-scale";

let standIns: StandIns;
useCloudStandIns((started) => (standIns = started));
afterEach(cleanup);

// A signed-in page whose backend packs the project; the cloud answers `statuses` in turn.
async function deploymentPage(statuses: Array<Record<string, unknown>>) {
  standIns.cloud.state.deploymentStatuses = statuses;
  return cloudPage(standIns, {
    secrets: { tinselgate_jwt_token: DEFAULT_TOKEN },
    answers: {
      prepare_deployment_package: () => "/tmp/zandor_deploy_2.zip",
      scrape_env_vars: () => ({}),
      "plugin:fs|read_file": () => [0x50, 0x4b],
      remove_deployment_package: () => null,
      open_external_url: () => null,
    },
  });
}

async function openDialog(statuses: Array<Record<string, unknown>>) {
  await deploymentPage(statuses);
  const { DeploymentManager } = await import("@/components/deployment");
  render(<DeploymentManager projectId="notes-server" organizationId="org-1" localProjectPath="/work/proj" onClose={() => {}} />);
}

describe("deployment dialog", { timeout: 30_000 }, () => {
  it.each([
    [{ status: "completed" }, null],
    [{ status: "completed", serviceUrl: "https://svc.example.test/mcp" }, "svc.example.test/mcp"],
  ])("live with %o shows the link %s", async (status, link) => {
    await openDialog([status]);
    await screen.findByText("Deployment Live", {}, { timeout: scaled(5000) });
    expect(screen.getByText("Your MCP server is active and reachable.")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Done" }) !== null).toBe(link !== null);
    if (link) expect(screen.getByRole("button", { name: link })).toBeTruthy();
  });

  it("shows a rejection and deploys again on Retry, following the new deployment", async () => {
    await openDialog([{ status: "rejected" }]);
    await screen.findByText("Deployment rejected", {}, { timeout: scaled(5000) });
    expect(screen.getByText("Deployment Failed")).toBeTruthy();
    const before = standIns.cloud.state.issuedDeployments;
    standIns.cloud.state.deploymentStatuses = [{ status: "completed" }];
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    await screen.findByText("Deployment Live", {}, { timeout: scaled(5000) });
    expect(standIns.cloud.state.issuedDeployments).toBe(before + 1);
    await waitFor(() => expect(standIns.cloud.requestsTo(`/api/v1/studio/deployments/deployment-${before + 1}/status`)).toHaveLength(1));
  });

  it("fails with the sign-in's refusal when the token goes while deploying, and stays until closed", async () => {
    const { store } = await deploymentPage([{ status: "deploying", retryAfterMs: 50 }]);
    store.setState({ currentOrganizationId: "org-1" });
    const { DeploymentEntry } = await import("@/components/deployment");
    render(<DeploymentEntry localProjectPath="/work/proj" />);
    fireEvent.change(await screen.findByLabelText("Cloud project", {}, { timeout: 5000 }), { target: { value: "notes-server" } });
    fireEvent.click(screen.getByRole("button", { name: "Deploy" }));
    const dialog = await screen.findByRole("dialog", { name: "Deploy to Tinselgate" });
    await within(dialog).findByText("Building & Deploying", {}, { timeout: 5000 });

    const user = standIns.cloud.state.tokens[DEFAULT_TOKEN];
    delete standIns.cloud.state.tokens[DEFAULT_TOKEN];
    try {
      await within(dialog).findByText("Unauthorized - Redirecting to login...", {}, { timeout: 5000 });
      expect(within(dialog).getByText("Deployment Failed")).toBeTruthy();
      expect(store.getState().tinselGateToken).toBeNull();
      // Signed out: the selector is gone, the dialog is not.
      expect(screen.queryByLabelText("Cloud project")).toBeNull();
      expect(screen.getByRole("dialog", { name: "Deploy to Tinselgate" })).toBe(dialog);
      fireEvent.click(within(dialog).getAllByRole("button", { name: "Close" }).at(-1)!);
      expect(screen.queryByRole("dialog")).toBeNull();
    } finally {
      standIns.cloud.state.tokens[DEFAULT_TOKEN] = user;
    }
  });
});
