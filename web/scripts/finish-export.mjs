// After the static export: every route shell gets the strict-policy switch as the first element of
// its head, so that a load of any route with "csp=strict" (the settings page reloads its own) is
// under the policy. The shared layout cannot put a script before the head's own elements.
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { strictPolicySwitchScript } from "../lib/route-shell/strict-policy.mjs";

const out = fileURLToPath(new URL("../out", import.meta.url));
const head = "<head>";
const marker = "csp=strict";

// Every "index.html" and "404.html" below the export.
function routeShells(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) return entry.name === "_next" ? [] : routeShells(full);
    return entry.name === "index.html" || entry.name === "404.html" ? [full] : [];
  });
}

const shells = routeShells(out);
if (!shells.includes(path.join(out, "index.html"))) {
  console.error(`finish-export: ${out} holds no index.html`);
  process.exit(1);
}
for (const shell of shells) {
  const html = readFileSync(shell, "utf8");
  if (html.split(head).length !== 2) {
    console.error(`finish-export: expected exactly one ${head} in ${shell}`);
    process.exit(1);
  }
  if (html.includes(marker)) {
    console.error(`finish-export: ${shell} already holds the strict-policy switch`);
    process.exit(1);
  }
  writeFileSync(shell, html.replace(head, `${head}<script>${strictPolicySwitchScript()}</script>`));
}
