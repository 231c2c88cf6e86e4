import { spawn } from "node:child_process";
import { once } from "node:events";
import path from "node:path";
import { afterAll, beforeAll } from "vitest";

// Starts the loopback registry stand-in (tests/fixtures/registry) on a free port; the suite runs in web/.
export async function startRegistry(): Promise<{ base: string; stop: () => Promise<void> }> {
  const registry = spawn(process.execPath, [path.resolve("../tests/fixtures/registry/server.mjs"), "--port", "0"], { stdio: ["ignore", "pipe", "inherit"] });
  const [line] = (await once(registry.stdout!, "data")) as [Buffer];
  return {
    base: JSON.parse(line.toString().split("\n")[0]).url,
    stop: async () => {
      if (registry.exitCode !== null) return;
      registry.kill("SIGTERM");
      await once(registry, "exit");
    },
  };
}

// The registry stand-in for the whole test file: `base` holds its address once the file's tests run.
export function registryForFile(): { base: string } {
  const registry = { base: "" };
  let stop = async () => {};
  beforeAll(async () => {
    const started = await startRegistry();
    registry.base = started.base;
    stop = started.stop;
  });
  afterAll(() => stop());
  return registry;
}
