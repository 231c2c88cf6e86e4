// How the page fares while a window test uses it: the longest time it left a beat of its own
// unanswered (it was busy); the memory of the web view's web processes is read by web_memory.mjs.
import { timeScale } from './webdriver.mjs';

const BEAT_MS = 20;

// A beat every 20 ms in the page, noting the longest gap between two beats; a page that is busy
// cannot beat, and its gap shows when it is free again.
const START_BEAT = `
  if (window.__beat) return;
  window.__beat = { last: performance.now(), longest: 0 };
  setInterval(() => {
    const now = performance.now();
    window.__beat.longest = Math.max(window.__beat.longest, now - window.__beat.last);
    window.__beat.last = now;
  }, ${BEAT_MS});`;

// The longest gap since the last reading (or the start), up to now; the reading starts afresh.
const READ_BEAT = `
  const beat = window.__beat;
  const now = performance.now();
  const longest = Math.max(beat.longest, now - beat.last);
  beat.longest = 0;
  return longest;`;

// For a benchmark, in the page: `act` runs, then the time until `ready` holds (checked at every change of the
// document) and the page has drawn a frame and is free again. `gone` first waits for what `ready`
// looks for to leave; with `whole`, `took` is the time until that holds too (and a frame is drawn),
// `shown` the time to `ready`. The page's own measures taken meanwhile come back by name.
export const timedScript = (act, ready, gone, whole) => `
  const act = () => { ${act} };
  const ready = () => { ${ready} };
  const gone = ${gone ? `() => { ${gone} }` : 'null'};
  const whole = ${whole ? `() => { ${whole} }` : 'null'};
  const until = (test) => new Promise((resolve) => {
    const check = () => test() && (observer.disconnect(), resolve(), true);
    const observer = new MutationObserver(check);
    observer.observe(document.body, { childList: true, subtree: true, attributes: true, characterData: true });
    check();
  });
  const drawn = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
  performance.clearMeasures();
  const start = performance.now();
  act();
  if (gone) await until(() => !gone());
  await until(ready);
  await drawn();
  const shown = performance.now() - start;
  if (whole) {
    await until(whole);
    await drawn();
  }
  const took = performance.now() - start;
  const stages = {};
  for (const entry of performance.getEntriesByType('measure')) stages[entry.name] = (stages[entry.name] || 0) + entry.duration;
  return { took, shown, stages };`;

// A page script's test: every bounded preview on the page has drawn all of its shown part (a long
// one draws its first characters first, the rest in a later frame; a page that notes nothing of it
// draws it at once).
export const PREVIEWS_DRAWN = `[...document.querySelectorAll('[data-testid=text-preview]')]
  .every((notice) => (notice.dataset.drawnCharacters ?? notice.dataset.shownCharacters) === notice.dataset.shownCharacters)`;

export const startBeat = (studio) => studio.script(START_BEAT);
export const longestStallMs = async (studio) => Math.round(await studio.script(READ_BEAT));

export const megabytes = (bytes) => Math.round(bytes / 2 ** 20);

// A fixed amount of script work, timed in the page: the mean of eight runs, each after the page was
// free, so that it follows the page's share of a busy machine's cores over a second or so. A run
// takes about 40 ms on an idle machine here.
const SPEED_PROBE = `
  const RUNS = 8;
  let total = 0;
  let h = 0;
  for (let run = 0; run < RUNS; run++) {
    await new Promise((resolve) => setTimeout(resolve));
    const start = performance.now();
    for (let i = 0; i < 5e6; i++) h = (h * 31 + i) | 0;
    total += performance.now() - start;
  }
  window.__probeSink = h;
  return total / RUNS;`;
const IDLE_PROBE_MS = 40;

// How many times slower than an idle machine the page runs its scripts now (at least 1).
export async function pageSlowdown(studio) {
  const answer = await studio.call(SPEED_PROBE);
  if (answer.failed) throw new Error(`the speed probe failed: ${answer.failed}`);
  return Math.max(1, answer.ok / IDLE_PROBE_MS);
}

// The bound for a stretch of the page's work that takes up to `idleMs` on an idle machine, as
// the page runs now: twice its measured slowdown (the page's long stretches also wait on its
// collector's threads, which share the busy cores too). The probe's own stall is not counted.
export async function measuredStallBoundMs(studio, idleMs) {
  const slowdown = await pageSlowdown(studio);
  await studio.script(READ_BEAT);
  return Math.round(idleMs * 2 * slowdown);
}

// As measuredStallBoundMs, and at least the idle time times the tests' time scale: for work
// whose fault stalls far longer, so that a slowdown the probe missed fails nothing.
export async function stallBoundMs(studio, idleMs) {
  return Math.max(Math.round(idleMs * timeScale), await measuredStallBoundMs(studio, idleMs));
}
