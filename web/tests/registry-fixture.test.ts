// The marketplace rules against the loopback registry stand-in that the end-to-end tests use.
import { describe, expect, it } from "vitest";
import { launchPlan, launchPlanCommandText, loadRegistry, registryFailure } from "@/lib/shell-logic";
import { registryForFile } from "./support/registry-stand-in";

const registry = registryForFile();

describe("the registry stand-in", () => {
  it("lists entries for npm, uvx and docker, and one with no installation", async () => {
    const entries = await loadRegistry(registry.base);
    const plans = Object.fromEntries(entries.map((entry) => {
      const plan = launchPlan(entry);
      return [entry.displayName, plan && { kind: plan.kind, command: launchPlanCommandText(plan), keys: plan.envKeys.map((k) => k.key) }];
    }));
    expect(plans).toEqual({
      "Loopback Notes": { kind: "npm", command: "Command: npx -y @loopback/notes-server --stdio", keys: ["NOTES_DIR", "NOTES_API_KEY"] },
      clock: { kind: "uvx", command: "Command: uvx loopback-clock-server", keys: [] },
      "Loopback Container": { kind: "docker", command: "Command: docker run -i --rm -e TOKEN loopback/container-mcp", keys: ["TOKEN"] },
      "Loopback Unrunnable": null,
    });
  });

  it("answers 500 below /broken", async () => {
    const failure = await loadRegistry(`${registry.base}/broken`).catch((error) => error);
    expect(registryFailure(failure).message).toBe("Failed to load marketplace: 500");
    const asked = await (await fetch(`${registry.base}/requests`)).json();
    expect(asked).toEqual(["/api/servers.json", "/broken/api/servers.json"]);
  });
});
