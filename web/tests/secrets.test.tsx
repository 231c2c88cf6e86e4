import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred, fail, installShell, type Answers } from "./support/fake-shell";
import { scaled } from "./support/time-scale";

// Each test gets the secrets module afresh: its cache lives for one page.
async function fresh() {
  vi.resetModules();
  const secrets = await import("@/lib/bridge/secrets");
  const { AppRoot } = await import("@/components/app-root");
  return { ...secrets, AppRoot };
}

// A store in the fake shell that keeps what it is given.
function storeAnswers(initial: Record<string, string>): Answers {
  const kept = { ...initial };
  return {
    "plugin:credentials|get_all": () => ({ ...kept }),
    "plugin:credentials|set": ({ key, value }) => {
      kept[key as string] = value as string;
      return null;
    },
    "plugin:credentials|delete": ({ key }) => {
      delete kept[key as string];
      return null;
    },
    "plugin:credentials|clear": () => {
      for (const key of Object.keys(kept)) delete kept[key];
      return null;
    },
  };
}

const REFUSAL = "No protected credential store is available: Cannot autolaunch D-Bus without X11 $DISPLAY";

const tagged = (spy: unknown) =>
  vi.mocked(spy as (...args: unknown[]) => void).mock.calls.filter((call) => call[0] === "[Secrets]");

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  localStorage.clear();
  sessionStorage.clear();
});
afterEach(() => {
  cleanup();
  delete window.__MARROWDESK__;
});

describe("secrets in the desktop shell", () => {
  it("are loaded by one call before the page renders, and read synchronously after", async () => {
    const { AppRoot, getSecret } = await fresh();
    const answer = deferred<Record<string, string>>();
    const { calls } = installShell({ "plugin:credentials|get_all": () => answer.promise });
    render(
      <AppRoot>
        <p>page</p>
      </AppRoot>,
    );
    expect(screen.getByText("Loading...")).toBeTruthy();
    answer.resolve({ cloud_token: "tk-1", api_key: "k-1" });
    // With no project open the shell shows the start screen in place of the page.
    expect(await screen.findByText("No projects yet", {}, { timeout: scaled(10000) })).toBeTruthy();
    expect(getSecret("cloud_token")).toBe("tk-1");
    expect(getSecret("api_key")).toBe("k-1");
    expect(getSecret("absent")).toBeNull();
    // The shell's service settings are read at the same start, and the theme in use is handed over.
    expect(calls).toEqual([
      ["plugin:credentials|get_all", {}],
      ["plugin:interface|settings", {}],
      ["plugin:interface|set_theme", { theme: "dark" }],
    ]);
  }, scaled(30000));

  it("write every change through, one at a time and in order", async () => {
    const { loadSecrets, getSecret, setSecret, deleteSecret, clearSecrets } = await fresh();
    const firstSet = deferred<null>();
    const answers = storeAnswers({ old: "o" });
    const { calls } = installShell({ ...answers, "plugin:credentials|set": (args) => (args.value === "v1" ? firstSet.promise : answers["plugin:credentials|set"](args)) });
    await loadSecrets();
    const writes = [setSecret("a", "v1"), setSecret("a", "v2"), deleteSecret("old"), clearSecrets(), setSecret("b", "v3")];
    // The cache answers at once; the store sees the second write only after the first has settled.
    expect([getSecret("a"), getSecret("old"), getSecret("b")]).toEqual([null, null, "v3"]);
    await vi.waitFor(() => expect(calls).toHaveLength(2));
    await new Promise((settled) => setTimeout(settled));  // every pending microtask has run
    expect(calls).toHaveLength(2);
    firstSet.resolve(null);
    await Promise.all(writes);
    expect(calls).toEqual([
      ["plugin:credentials|get_all", {}],
      ["plugin:credentials|set", { key: "a", value: "v1" }],
      ["plugin:credentials|set", { key: "a", value: "v2" }],
      ["plugin:credentials|delete", { key: "old" }],
      ["plugin:credentials|clear", {}],
      ["plugin:credentials|set", { key: "b", value: "v3" }],
    ]);
  });

  it("keep changes made while loading over what the store held, and write them after the load", async () => {
    const { loadSecrets, getSecret, setSecret, deleteSecret } = await fresh();
    const answer = deferred<Record<string, string>>();
    const { calls } = installShell({ ...storeAnswers({}), "plugin:credentials|get_all": () => answer.promise });
    const loaded = loadSecrets();
    const writes = [setSecret("a", "new"), deleteSecret("b")];
    answer.resolve({ a: "old", b: "gone", c: "kept" });
    await loaded;
    await Promise.all(writes);
    expect([getSecret("a"), getSecret("b"), getSecret("c")]).toEqual(["new", null, "kept"]);
    expect(calls.map(([command]) => command)).toEqual([
      "plugin:credentials|get_all",
      "plugin:credentials|set",
      "plugin:credentials|delete",
    ]);
  });

  it("a change made before any load waits for the load and then reaches the store", async () => {
    const { getSecret, setSecret } = await fresh();
    const { calls } = installShell(storeAnswers({ a: "stored", c: "kept" }));
    await setSecret("a", "mine");
    expect([getSecret("a"), getSecret("c")]).toEqual(["mine", "kept"]);
    expect(calls).toEqual([
      ["plugin:credentials|get_all", {}],
      ["plugin:credentials|set", { key: "a", value: "mine" }],
    ]);
  });

  it("a refused write rejects with the store's text and holds for this session", async () => {
    const { loadSecrets, getSecret, setSecret } = await fresh();
    installShell({ ...storeAnswers({}), "plugin:credentials|set": fail("No protected credential store is available: locked") });
    await loadSecrets();
    await expect(setSecret("api_key", "sk-secret")).rejects.toThrow(/^No protected credential store is available: locked$/);
    expect(getSecret("api_key")).toBe("sk-secret");
    const logged = JSON.stringify(tagged(console.error));
    expect(logged).toContain("api_key");
    expect(logged).not.toContain("sk-secret");
  });

  it("when the store refuses, keep secrets in memory for the session and say so once", async () => {
    const { loadSecrets, getSecret, setSecret, deleteSecret, AppRoot } = await fresh();
    const { calls } = installShell({ ...storeAnswers({}), "plugin:credentials|get_all": fail(REFUSAL) });
    render(
      <AppRoot>
        <p>page</p>
      </AppRoot>,
    );
    expect(await screen.findByText("No projects yet", {}, { timeout: scaled(10000) })).toBeTruthy();
    await loadSecrets();
    await setSecret("a", "1");
    await setSecret("b", "2");
    await deleteSecret("b");
    expect([getSecret("a"), getSecret("b")]).toEqual(["1", null]);
    expect(calls.map(([command]) => command).filter((c) => c.startsWith("plugin:credentials"))).toEqual([
      "plugin:credentials|get_all",
    ]);
    const notices = tagged(console.warn);
    expect(notices).toHaveLength(1);
    expect(notices[0].join(" ")).toContain(REFUSAL);
    expect(notices[0].join(" ")).toContain("in memory for this session only");
  });
});

describe("secrets in a plain browser", () => {
  it("live in memory only, without a call to the shell", async () => {
    const { loadSecrets, getSecret, setSecret, clearSecrets } = await fresh();
    await loadSecrets();
    await setSecret("a", "1");
    expect(getSecret("a")).toBe("1");
    await clearSecrets();
    expect(getSecret("a")).toBeNull();
    expect(tagged(console.warn)).toHaveLength(1);
  });
});

describe.each([
  ["the desktop shell's store", () => installShell(storeAnswers({ kept: "stored-secret-0" }))],
  ["a refusing store", () => installShell({ "plugin:credentials|get_all": fail(REFUSAL) })],
  ["a plain browser", () => null],
])("after a run of changes with %s", (_, install) => {
  it("no secret value is in local or session storage, nor in the log", async () => {
    const { loadSecrets, setSecret, deleteSecret, clearSecrets, getSecret } = await fresh();
    install();
    await loadSecrets();
    const values = ["stored-secret-0", "sk-live-1", "verifier-2", "state-3", "header-4"];
    await setSecret("api_key", values[1]);
    await setSecret("pkce_code_verifier", values[2]);
    await setSecret("mcp_oauth_state", values[3]);
    await deleteSecret("pkce_code_verifier");
    await setSecret("server_header_Authorization", values[4]);
    await setSecret("api_key", values[1] + "-again");
    await deleteSecret("mcp_oauth_state");
    expect(getSecret("api_key")).toBe(values[1] + "-again");
    const stored = [localStorage, sessionStorage].flatMap((storage) =>
      Array.from({ length: storage.length }, (_, i) => {
        const key = storage.key(i)!;
        return `${key}=${storage.getItem(key)}`;
      }),
    );
    const logged = JSON.stringify([console.log, console.warn, console.error].map((spy) => vi.mocked(spy).mock.calls));
    for (const value of values) {
      expect(stored.join("\n")).not.toContain(value);
      expect(logged).not.toContain(value);
    }
    await clearSecrets();
  });
});
