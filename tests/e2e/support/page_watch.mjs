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

export const startBeat = (studio) => studio.script(START_BEAT);
export const longestStallMs = async (studio) => Math.round(await studio.script(READ_BEAT));

export const megabytes = (bytes) => Math.round(bytes / 2 ** 20);
