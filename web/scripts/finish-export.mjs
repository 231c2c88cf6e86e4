// After the static export: the root shell gets the strict-policy switch as the first element of
// its head. Only the root shell carries it, so it is added here rather than by the shared layout.
import { readFileSync, writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { strictPolicySwitchScript } from "../lib/route-shell/strict-policy.mjs";

const rootShell = fileURLToPath(new URL("../out/index.html", import.meta.url));
const html = readFileSync(rootShell, "utf8");
const head = "<head>";
if (html.split(head).length !== 2) {
  console.error(`finish-export: expected exactly one ${head} in ${rootShell}`);
  process.exit(1);
}
const marker = "csp=strict";
if (html.includes(marker)) {
  console.error(`finish-export: ${rootShell} already holds the strict-policy switch`);
  process.exit(1);
}
writeFileSync(rootShell, html.replace(head, `${head}<script>${strictPolicySwitchScript()}</script>`));
