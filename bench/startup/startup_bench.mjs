// Start-up of the studio beside a bare GTK + WebKit window, in one run, alternating the two. Both
// are started by WebKitWebDriver in a fresh private home, so each start is a first start. For each
// start it reads:
//   ready           from the session request to the page's first control in the document (the
//                   studio: the start screen's search field; the bare window: its button);
//   clickable       from the session request until the point at the centre of that control hits
//                   it (the studio's once-per-window splash lies over the start screen until then);
//   before page     of "ready", the part before the page's own clock starts (program, web view
//                   processes, the driver's session); "page parsed" and "page to ready" are the
//                   page's DOMContentLoaded and its ready point by the page's clock;
//   PSS             the proportional set size of the program's whole process tree once settled,
//                   and its anonymous part (what libraries other programs share is left out).
// Run it under a virtual display:
//   xvfb-run -a -s "-screen 0 1920x1080x24" node bench/startup/startup_bench.mjs \
//     --studio build/marrowdesk --bare build/md_bare_window [--rounds 7]
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { median } from '../support/median.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const { Studio, privateHome, processTree, waitFor } = await import(path.resolve(here, '../../tests/e2e/support/webdriver.mjs'));

function option(name, fallback) {
  const index = process.argv.indexOf(`--${name}`);
  return index > 0 ? process.argv[index + 1] : fallback;
}

const resolved = (name) => (option(name) ? path.resolve(option(name)) : undefined);

const programs = [
  { name: 'studio', binary: resolved('studio'), element: 'input[placeholder="Search projects..."]' },
  { name: 'bare window', binary: resolved('bare'), element: '#ready' },
];
const rounds = Number(option('rounds', '7'));
if (programs.some((p) => !p.binary)) {
  console.error('usage: startup_bench.mjs --studio <marrowdesk> --bare <md_bare_window> [--rounds N]');
  process.exit(2);
}

// Waits in the page until the control is there (`hit`: and the point at its centre hits it),
// checking at every change of the document and every frame, so that neither program's figure
// waits for a frame the other's does not; answers the page's own clock then and its load marks,
// in ms since navigation. A control already there answers the script's start.
const WAIT_IN_PAGE = `
  const [selector, hit] = a;
  const there = () => {
    const el = document.querySelector(selector);
    if (!el || !hit) return Boolean(el);
    const box = el.getBoundingClientRect();
    const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return Boolean(top && el.contains(top));
  };
  const at = await new Promise((resolve) => {
    const observer = new MutationObserver(() => check());
    const check = () => {
      if (!there()) return false;
      observer.disconnect();
      resolve(performance.now());
      return true;
    };
    const frame = () => check() || requestAnimationFrame(frame);
    observer.observe(document, { childList: true, subtree: true, attributes: true });
    frame();
  });
  const nav = performance.getEntriesByType('navigation')[0];
  return { at, domReady: nav ? nav.domContentLoadedEventEnd : 0 };`;

// A process's proportional set size, or (`field` "Pss_Anon") its anonymous part, which no other
// program on the machine shares and so stays steady while others run.
function pssKb(pid, field = 'Pss') {
  try {
    const match = new RegExp(`^${field}:\\s+(\\d+) kB$`, 'm').exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
    return match ? Number(match[1]) : 0;
  } catch {
    return 0;  // ended meanwhile
  }
}

const treePssKb = (root, field) => processTree(root).reduce((sum, pid) => sum + pssKb(pid, field), 0);

// The tree's PSS by program name (the studio or window, the web view's web and network processes).
function pssByProgramKb(root) {
  const byName = {};
  for (const pid of processTree(root)) {
    let name = '?';
    try {
      name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
    } catch {
      // ended meanwhile
    }
    byName[name] = (byName[name] ?? 0) + pssKb(pid);
  }
  return byName;
}

// The tree's PSS once ten samples 200 ms apart lie within 2 % of each other.
async function settledPssKb(root) {
  const samples = [];
  return waitFor(() => {
    samples.push(treePssKb(root));
    const last = samples.slice(-10);
    if (last.length < 10) return false;
    const low = Math.min(...last);
    return (Math.max(...last) - low) / low < 0.02 ? last[last.length - 1] : false;
  }, { timeoutMs: 60000, intervalMs: 200, what: 'the memory to settle' });
}

async function measure(program) {
  const home = privateHome();
  const studio = new Studio({ binary: program.binary, env: home.env });
  try {
    await studio.startDriver();
    const start = performance.now();
    await studio.openSession();
    const ready = await studio.call(WAIT_IN_PAGE, [program.element, false]);
    const readyMs = performance.now() - start;
    const clickable = await studio.call(WAIT_IN_PAGE, [program.element, true]);
    const clickableMs = performance.now() - start;
    if (ready.failed || clickable.failed) throw new Error(ready.failed || clickable.failed);
    // Before the page's clock starts: the program's start, the web view's processes, the session.
    const beforePageMs = readyMs - ready.ok.at;
    const pss = await settledPssKb(studio.studioPid());
    const anon = treePssKb(studio.studioPid(), 'Pss_Anon');
    const pssByProgram = pssByProgramKb(studio.studioPid());
    return { ready: readyMs, clickable: clickableMs, beforePage: beforePageMs, domReady: ready.ok.domReady, inPage: ready.ok.at, pss, anon, pssByProgram };
  } finally {
    await studio.stop();
    await home.remove();
  }
}

const results = new Map(programs.map((p) => [p.name, []]));
for (let round = 0; round < rounds; round++) {
  // The order alternates, so neither program always starts on a warmer machine.
  const order = round % 2 ? [...programs].reverse() : programs;
  for (const program of order) results.get(program.name).push(await measure(program));
}

const FIGURES = [
  ['ready', 'ready ms'],
  ['clickable', 'clickable ms'],
  ['beforePage', 'before page ms'],
  ['domReady', 'page parsed ms'],
  ['inPage', 'page to ready ms'],
  ['pss', 'PSS MiB'],
  ['anon', 'anonymous MiB'],
];
const shown = (key, value) => (!value ? '-' : key === 'pss' || key === 'anon' ? (value / 1024).toFixed(1) : value.toFixed(0));
const ratio = (a, b) => (a && b ? `${(a / b).toFixed(2)}x` : '-');
// Each figure as its median, with the lowest and highest start beside it: the machine may be shared.
const summary = programs.map((p) => {
  const runs = results.get(p.name);
  const figure = (key) => {
    const values = runs.map((r) => r[key]);
    return { median: median(values), low: Math.min(...values), high: Math.max(...values) };
  };
  return { name: p.name, ...Object.fromEntries(FIGURES.map(([key]) => [key, figure(key)])) };
});
const [studioFigures, bare] = summary;
const width = 22;
const pad = (text, w = width) => String(text).padEnd(w);
const spread = (key, f) => (f.median ? `${shown(key, f.median)} (${shown(key, f.low)}-${shown(key, f.high)})` : '-');
console.log(`start-up, median (lowest-highest) of ${rounds} first starts each, alternating (the page's figures by its own clock)`);
console.log(pad('') + FIGURES.map(([, label]) => pad(label)).join(''));
for (const s of summary) console.log(pad(s.name) + FIGURES.map(([key]) => pad(spread(key, s[key]))).join(''));
console.log(pad('ratio of medians') + FIGURES.map(([key]) => pad(ratio(studioFigures[key].median, bare[key].median))).join(''));
console.log('PSS MiB by program (median):');
for (const p of programs) {
  const runs = results.get(p.name);
  const names = [...new Set(runs.flatMap((r) => Object.keys(r.pssByProgram)))].sort();
  const parts = names.map((n) => `${n} ${(median(runs.map((r) => r.pssByProgram[n] ?? 0)) / 1024).toFixed(1)}`);
  console.log(`  ${p.name}: ${parts.join(', ')}`);
}
