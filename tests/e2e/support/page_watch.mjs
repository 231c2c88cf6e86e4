// How the page fares while a window test uses it: the longest time it left a beat of its own
// unanswered (it was busy); the memory of the web view's web processes is read by web_memory.mjs.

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
// looks for to leave. The page's own measures taken meanwhile come back by name.
export const timedScript = (act, ready, gone) => `
  const act = () => { ${act} };
  const ready = () => { ${ready} };
  const gone = ${gone ? `() => { ${gone} }` : 'null'};
  const until = (test) => new Promise((resolve) => {
    const check = () => test() && (observer.disconnect(), resolve(), true);
    const observer = new MutationObserver(check);
    observer.observe(document.body, { childList: true, subtree: true, attributes: true, characterData: true });
    check();
  });
  performance.clearMeasures();
  const start = performance.now();
  act();
  if (gone) await until(() => !gone());
  await until(ready);
  await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
  const took = performance.now() - start;
  const stages = {};
  for (const entry of performance.getEntriesByType('measure')) stages[entry.name] = (stages[entry.name] || 0) + entry.duration;
  return { took, stages };`;

// A page script's test: every bounded preview on the page has drawn all of its shown part (a long
// one draws its first characters first, the rest in a later frame; a page that notes nothing of it
// draws it at once).
export const PREVIEWS_DRAWN = `[...document.querySelectorAll('[data-testid=text-preview]')]
  .every((notice) => (notice.dataset.drawnCharacters ?? notice.dataset.shownCharacters) === notice.dataset.shownCharacters)`;

export const startBeat = (studio) => studio.script(START_BEAT);
export const longestStallMs = async (studio) => Math.round(await studio.script(READ_BEAT));

export const megabytes = (bytes) => Math.round(bytes / 2 ** 20);
