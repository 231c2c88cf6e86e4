// @vitest-environment node
// The framework CLI stand-in of the generation tests hands every call it does not play on to the
// real npx, found past its own launcher on PATH.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { scaled } from "./support/time-scale";

const standIn = path.resolve(__dirname, "../../tests/fixtures/generation/npx_stand_in.mjs");
const home = fs.mkdtempSync(path.join(os.tmpdir(), "npx-stand-in-"));
const bin = path.join(home, "bin");
fs.mkdirSync(bin);
fs.writeFileSync(path.join(bin, "npx"), `#!/bin/sh\nexec '${process.execPath}' '${standIn}' "$@"\n`, { mode: 0o755 });
const calls = path.join(home, "calls.txt");

afterAll(() => fs.rmSync(home, { recursive: true, force: true }));

function npx(args: string[], input = "") {
  return spawnSync("npx", args, {
    cwd: home, input, encoding: "utf8",
    env: { ...process.env, PATH: `${bin}${path.delimiter}${process.env.PATH}`, STAND_IN_CALLS: calls },
  });
}

// Each npx start takes a few seconds on a busy machine.
describe.skipIf(process.platform === "win32")("npx stand-in", { timeout: scaled(120_000) }, () => {
  it("passes other calls to the real npx with their arguments, input and exit status", () => {
    const real = spawnSync("npx", ["--version"], { encoding: "utf8" });
    expect(npx(["--version"]).stdout).toBe(real.stdout);

    const echoed = npx(["-c", 'cat; echo " [$1]"; exit 3', "--"], "piped");
    expect([echoed.stdout, echoed.status]).toEqual(["piped []\n", 3]);

    const recorded = fs.readFileSync(calls, "utf8").trim().split("\n");
    expect(recorded.at(-1)).toBe(`${home} [-c] [cat; echo " [$1]"; exit 3] [--] stdin="piped"`);
  });

  it("still plays the CLI's own calls", () => {
    const made = npx(["@quellwork/cli@latest", "generate", "module", "billing"]);
    expect(made.status).toBe(0);
    expect(fs.existsSync(path.join(home, "src/modules/billing/billing.module.ts"))).toBe(true);
  });
});
