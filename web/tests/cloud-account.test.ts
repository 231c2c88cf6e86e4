import { describe, expect, it, vi } from "vitest";
import { DEFAULT_TOKEN } from "../../tests/fixtures/cloud/index.mjs";
import { cloudPage, type StandIns, useCloudStandIns } from "./support/cloud-page";

let standIns: StandIns;
useCloudStandIns((started) => (standIns = started));

async function accountPage(options: { stored?: Record<string, string>; token?: string | null } = {}) {
  const token = options.token === undefined ? DEFAULT_TOKEN : options.token;
  const page = await cloudPage(standIns, { stored: options.stored, secrets: token ? { tinselgate_jwt_token: token } : {} });
  return { ...page, account: await import("@/lib/account") };
}

const profileRequests = () => standIns.cloud.requestsTo("/api/v1/auth/profile");

describe("profile", () => {
  it("without a token sends nothing", async () => {
    const { account, store } = await accountPage({ token: null });
    await account.fetchTinselgateProfile();
    expect(standIns.cloud.requests).toEqual([]);
    expect(store.getState().tinselGateUser).toBeNull();
  });

  it("sets and stores the user and selects the first organization", async () => {
    const { account, store } = await accountPage({ stored: { tinselgate_api_url: `${standIns.cloud.apiUrl}/` } });
    await account.fetchTinselgateProfile();
    const [request] = profileRequests();
    expect(request.headers).toMatchObject({ authorization: `Bearer ${DEFAULT_TOKEN}`, "content-type": "application/json" });
    const user = { id: "user-1", email: "ada@example.test", firstName: "Ada", lastName: "Lovelace", organizations: ["org-1", "org-2"] };
    expect(store.getState()).toMatchObject({ tinselGateUser: user, tinselGateLoading: false, currentOrganizationId: "org-1" });
    expect(JSON.parse(localStorage.getItem("tinselgate_user")!)).toEqual(user);
  });

  it("a 401 signs the user out: token, user record and organization gone", async () => {
    const { account, store, kept } = await accountPage({
      token: "revoked-token",
      stored: { tinselgate_user: JSON.stringify({ id: "user-1", email: "ada@example.test", organizations: [] }), tinselgate_current_org_id: "org-1" },
    });
    expect(store.getState().tinselGateUser).not.toBeNull();
    await account.fetchTinselgateProfile();
    expect(store.getState()).toMatchObject({ tinselGateToken: null, tinselGateUser: null, currentOrganizationId: null, tinselGateLoading: false });
    expect(localStorage.getItem("tinselgate_user")).toBeNull();
    expect(localStorage.getItem("tinselgate_current_org_id")).toBeNull();
    await vi.waitFor(() => expect(kept).not.toHaveProperty("tinselgate_jwt_token"));
  });
});

describe("organizations and deployable projects", () => {
  it("lists organizations with ids filled from _id and selects the first when the stored one is gone", async () => {
    const { account, store } = await accountPage({ stored: { tinselgate_current_org_id: "org-gone" } });
    await account.fetchOrganizations();
    const organizations = store.getState().organizations;
    expect(organizations.map((o) => o.id)).toEqual(standIns.cloud.state.organizations.map((o: { id?: string; _id?: string }) => o.id ?? o._id));
    expect(organizations.every((o) => typeof o.id === "string" && o.name)).toBe(true);
    expect(store.getState().currentOrganizationId).toBe(organizations[0].id);

    standIns.cloud.replyOnce("GET", "/api/v1/studio/organizations", { status: 200, body: { success: true, data: [] } });
    store.getState().setCurrentOrganizationId("org-kept");
    await account.fetchOrganizations();
    expect(store.getState()).toMatchObject({ organizations: [], currentOrganizationId: "org-kept" });
  });

  it("lists the projects of an organization", async () => {
    const { account, store } = await accountPage();
    await account.fetchDeployableProjects("org-1");
    expect(standIns.cloud.requestsTo("/api/v1/studio/organizations/org-1/projects")).toHaveLength(1);
    expect(store.getState().deployableProjects.length).toBeGreaterThan(0);
  });

  it("fails without a token before any request, and signs out on 401", async () => {
    const signedOut = await accountPage({ token: null });
    await expect(signedOut.account.listOrganizations()).rejects.toThrow("Not authenticated with Tinselgate");
    await expect(signedOut.account.listDeployableProjects("org-1")).rejects.toThrow("Not authenticated with Tinselgate");
    expect(standIns.cloud.requests).toEqual([]);

    const { account, store } = await accountPage({ token: "revoked-token" });
    await expect(account.listDeployableProjects("org-1")).rejects.toThrow("Unauthorized - Redirecting to login...");
    expect(store.getState().tinselGateToken).toBeNull();

    const again = await accountPage();
    standIns.cloud.replyOnce("GET", "/api/v1/studio/organizations", { status: 500, body: {} });
    await expect(again.account.listOrganizations()).rejects.toThrow("Failed to list organizations: 500");
    expect(again.store.getState().tinselGateToken).toBe(DEFAULT_TOKEN);
  });
});

describe("gateway state actions", () => {
  it("fetches the usage status into the store and keeps it when the gateway fails", async () => {
    const { account, store } = await accountPage({ stored: { tinselgate_current_org_id: "org-1" } });
    await account.fetchStudioUsageStatus();
    expect(store.getState().studioUsageStatus).toEqual(standIns.gateway.state.usage);
    standIns.gateway.replyOnce("GET", "/v1/studio/usage/status", { status: 503, body: {} });
    await account.fetchStudioUsageStatus();
    expect(store.getState().studioUsageStatus).toEqual(standIns.gateway.state.usage);
  });

  it("closing a refused-model error refreshes the catalogue before its own close and retry", async () => {
    const { account, store } = await accountPage();
    const order: string[] = [];
    const error = (errorCode: "MODEL_NOT_ALLOWED" | "CREDITS_EXHAUSTED") => ({
      isOpen: true, errorCode, errorMessage: "no",
      onClose: () => order.push(`close ${standIns.gateway.requestsTo("/v1/models/openrouter/studio").length}`),
      onRetry: () => order.push("retry"),
    });
    store.getState().setStudioAccessError(error("MODEL_NOT_ALLOWED"));
    await account.clearStudioAccessError();
    expect(order).toEqual(["close 1", "retry"]);
    expect(store.getState().models.map((m) => m.id)).toEqual(standIns.gateway.state.models.map((m: { id: string }) => m.id));

    store.getState().setStudioAccessError(error("CREDITS_EXHAUSTED"));
    await account.clearStudioAccessError();
    expect(store.getState().studioAccessError).toBeNull();
    expect(order).toEqual(["close 1", "retry"]);
  });
});

describe("user names", () => {
  it.each([
    { user: { firstName: "ada", lastName: "lovelace", email: "a@x.test" }, initials: "AL", name: "ada lovelace" },
    { user: { firstName: "Ada", email: "a@x.test" }, initials: "A", name: "Ada" },
    { user: { email: "zed@x.test" }, initials: "Z", name: "zed@x.test" },
  ])("$name", async ({ user, initials, name }) => {
    const { userInitials, userDisplayName } = await import("@/lib/account");
    expect([userInitials(user), userDisplayName(user)]).toEqual([initials, name]);
  });
});

describe("disconnect", () => {
  it("closes the open projects in tab order and signs out even when one fails", async () => {
    const { account, store } = await accountPage({ stored: { tinselgate_user: JSON.stringify({ id: "user-1", email: "a@x.test", organizations: [] }) } });
    const { useProjectTabStore } = await import("@/lib/stores");
    const project = (name: string) => ({ name, path: `/projects/${name}`, hasWidgets: false, widgetsPort: 0, mcpServerPath: "", lastConnected: "" });
    for (const name of ["one", "two", "three"]) useProjectTabStore.getState().addTab(project(name));
    const closed: string[] = [];
    await account.disconnectFromCloud({
      disconnectProject: async (key) => {
        closed.push(key);
        if (key === "/projects/two") throw new Error("already gone");
      },
    });
    expect(closed).toEqual(["/projects/one", "/projects/two", "/projects/three"]);
    expect(useProjectTabStore.getState().tabs).toEqual([]);
    expect(store.getState()).toMatchObject({ tinselGateToken: null, tinselGateUser: null });
  });
});
