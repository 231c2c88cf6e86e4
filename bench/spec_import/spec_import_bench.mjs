#!/usr/bin/env node
// The interface's import of a large OpenAPI document (synthetic, the size of the largest published
// ones) beside a plain JSON parse of the same text. Each measurement runs in a fresh node process
// that first reads the text; it reports the wall time from the text in hand and the peak memory.
//
//   node bench/spec_import/spec_import_bench.mjs [--runs 3]
//
// Modes: "JSON.parse" (the baseline), "import" (parse and read into the generation model, as the
// "API to MCP" tab does), "import + send" (also the JSON text of the generation command's message
// with every operation selected, as the wizard sends it).
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const MODES = ["JSON.parse", "import", "import + send"];
// 22,000 operations and 47 MB of JSON text.
const SHAPE = { operations: 22_000, schemas: 4_000, chain: 120, descriptionLength: 985 };

const [, , first, ...rest] = process.argv;
if (first === "--child") {
  await child(...rest);
} else {
  await main(process.argv.slice(2));
}

async function main(args) {
  const runs = Number(args[args.indexOf("--runs") + 1] || 3) || 3;
  const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "spec-import-bench-"));
  try {
    const bundle = await bundleImporter(root, work);
    const { largeSpecDocument } = await import(pathToFileURL(bundle).href);
    const documentFile = path.join(work, "large.json");
    fs.writeFileSync(documentFile, JSON.stringify(largeSpecDocument(SHAPE)));
    const megabytes = fs.statSync(documentFile).size / 1e6;
    console.log(`document: ${megabytes.toFixed(1)} MB, ${SHAPE.operations} operations, ${SHAPE.schemas + SHAPE.chain} schemas; ${runs} runs each, medians`);

    const results = new Map(MODES.map((mode) => [mode, []]));
    for (let run = 0; run < runs; run++) {
      for (const mode of MODES) results.get(mode).push(measure(mode, documentFile, bundle));
    }
    console.log("mode            time ms   peak RSS MB   RSS over the text MB   heap after MB   output");
    for (const mode of MODES) {
      const samples = results.get(mode);
      const median = (key) => samples.map((s) => s[key]).sort((a, b) => a - b)[Math.floor(samples.length / 2)];
      console.log(
        `${mode.padEnd(15)} ${median("ms").toFixed(0).padStart(7)}   ${median("peakMb").toFixed(0).padStart(11)}   ` +
        `${median("overTextMb").toFixed(0).padStart(20)}   ${median("heapMb").toFixed(0).padStart(13)}   ${samples[0].output}`);
    }
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

// The importer (and the document generator of its tests) as one plain module for node.
async function bundleImporter(root, work) {
  const web = path.join(root, "web");
  const { build } = await import(pathToFileURL(path.join(web, "node_modules/rolldown/dist/index.mjs")).href);
  const entry = path.join(work, "entry.ts");
  fs.writeFileSync(entry, [
    `export { parseJson, recognizeSpec } from ${JSON.stringify(path.join(web, "lib/spec-import/index.ts"))};`,
    `export { largeSpecDocument } from ${JSON.stringify(path.join(web, "tests/support/large-spec.ts"))};`,
  ].join("\n"));
  const file = path.join(work, "importer.mjs");
  await build({ input: entry, platform: "node", logLevel: "silent", output: { file, format: "esm" }, cwd: web });
  return file;
}

function measure(mode, documentFile, bundle) {
  const run = spawnSync(process.execPath, ["--expose-gc", fileURLToPath(import.meta.url), "--child", mode, documentFile, bundle], {
    encoding: "utf8", maxBuffer: 1 << 20,
  });
  if (run.status !== 0) throw new Error(`${mode} failed: ${run.stderr}`);
  return JSON.parse(run.stdout);
}

async function child(mode, documentFile, bundle) {
  const { parseJson, recognizeSpec } = await import(pathToFileURL(bundle).href);
  console.warn = () => {};
  const text = fs.readFileSync(documentFile, "utf8");
  globalThis.gc();
  const rssWithText = process.memoryUsage().rss;
  const start = performance.now();
  let output = "";
  let kept;
  if (mode === "JSON.parse") {
    kept = JSON.parse(text);
  } else {
    const spec = recognizeSpec(parseJson(text), "");
    const operations = new Set(spec.collections.flatMap((c) => c.apis));
    output = `${operations.size} operations`;
    if (mode === "import + send") {
      const config = { spec, selectedApis: [...operations].map((api) => api.id), projectName: "graph", projectPath: "/tmp", features: {} };
      const message = JSON.stringify({ id: "1", cmd: "generate_from_spec", args: { config } });
      output += `, message ${(message.length / 1e6).toFixed(1)} MB`;
    }
    kept = spec;
  }
  const ms = performance.now() - start;
  const peakMb = process.resourceUsage().maxRSS / 1024;
  globalThis.gc();
  const heapMb = process.memoryUsage().heapUsed / (1024 * 1024);
  void kept;
  process.stdout.write(JSON.stringify({ ms, peakMb, overTextMb: peakMb - rssWithText / (1024 * 1024), heapMb, output }));
}
