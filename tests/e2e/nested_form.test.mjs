// A form of 20,000 fields that each take an object of nested fields, in the real window: it opens
// and takes keystrokes with the page answering, and once Back has left it the web process's
// memory comes down to what it was with the tools listed, each time it is opened and left.
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { addStdioServer, waitForSplashToGo, waitForStatus } from './support/project_shell.mjs';
import { longestStallMs, megabytes, stallBoundMs, startBeat, timedScript } from './support/page_watch.mjs';
import { webProcessMemory } from './support/web_memory.mjs';
import { keepScreenshot, studioForFile, testWithScreenshots, timeScale, waitFor } from './support/webdriver.mjs';
import { median } from '../../bench/support/median.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SERVER = path.resolve(here, '../fixtures/scale_server.mjs');
const PROPERTIES = 20000;
// The longest the page may go without its heartbeat while the form opens, takes keys or goes, on
// an idle machine (see stallBoundMs).
const STALL_IDLE_MS = 2000;
// A keystroke, from the input to the page free again after its frame, on an idle machine. The
// median of the keystrokes is held to it: on a busy machine one key now and then waits on the
// collector, which the stall bound covers.
const KEY_IDLE_MS = 100;
// What the web process may still hold beyond its memory with the tools listed, a while after Back:
// the open form holds about 600 MB more, and 28-150 MB of it stays (the engine's own caches); a
// form that is not given back keeps about 600 MB, and more at every round.
const LEFT_BOUND = 250 * 2 ** 20;
const LEFT_WAIT_MS = 15000 * timeScale;

const { studio, home } = studioForFile({
  env: {
    SCALE_TOOLS: '0', SCALE_RESOURCES: '0', SCALE_PROMPTS: '0', SCALE_ENUM: '0', SCALE_DESCRIPTION: '0',
    SCALE_PROPERTIES: String(PROPERTIES), SCALE_NESTED: '1',
  },
});
const test = testWithScreenshots(studio, home, 'nested-form');
const pageScript = (body, args) => studio.script(body, args);
const FORM_OPEN = 'const f = document.querySelector("[data-testid=form-fields]"); return Boolean(f) && f.dataset.mounted === f.dataset.total;';
const LISTED = 'return !document.querySelector("[data-testid=tool-view]") && Boolean(document.querySelector("[data-testid=tool-row][data-tool=wide_form]"));';

let listedMemory;

async function assertAnswering(t, what) {
  const stall = await longestStallMs(studio);
  const bound = await stallBoundMs(studio, STALL_IDLE_MS);
  t.diagnostic(`${what}: longest stall ${stall} ms (bound ${bound} ms)`);
  assert.ok(stall < bound, `the page stalled ${stall} ms (${what})`);
}

// One keystroke's worth of text into a field, as the page's own input event, timed in the page
// (after the field has its focus and the page has drawn what that scrolled into view).
async function keystroke(area, text) {
  await studio.call(`${area}.focus(); await new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn)));`);
  const answer = await studio.call(timedScript(`const area = ${area};
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(area, ${JSON.stringify(text)});
    area.dispatchEvent(new Event('input', { bubbles: true }));`, `return ${area}.value === ${JSON.stringify(text)};`));
  if (answer.failed) throw new Error(answer.failed);
  return answer.ok.took;
}

test('the scale server is added and its tools listed', async () => {
  await studio.waitForText('No projects yet', { timeoutMs: 30000 });
  await waitForSplashToGo(studio);
  await studio.clickText('Add Server', { within: 'main' });
  await addStdioServer(studio, 'Nested', `node ${SERVER}`);
  await waitForStatus(studio, 'Connected');
  await studio.clickText('Tools', { within: '[data-testid=sidebar]' });
  await waitFor(() => pageScript(LISTED), { timeoutMs: 60000, what: 'the tool list' });
  await startBeat(studio);
  listedMemory = webProcessMemory(studio);
});

test('the form of 20,000 nested fields takes keys and gives its memory back after Back, twice over', async (t) => {
  for (let time = 1; time <= 2; time++) {
    await longestStallMs(studio);
    await studio.click('[data-testid=tool-row][data-tool=wide_form]');
    await waitFor(() => pageScript(FORM_OPEN), { timeoutMs: 180000, what: 'every field of the form' });
    assert.equal(await pageScript('return document.querySelectorAll("[data-testid=tool-form] textarea").length'), PROPERTIES);
    const open = webProcessMemory(studio);
    await assertAnswering(t, `the form opened (${time})`);

    const keys = [];
    for (let i = 0; i < 6; i++) {
      keys.push(await keystroke(`[...document.querySelectorAll('[data-testid=tool-form] textarea')].at(${i % 2 ? -1 : 0})`, `{"name": "typed ${i}"}`));
    }
    const typical = median(keys);
    const keyBound = await stallBoundMs(studio, KEY_IDLE_MS);
    t.diagnostic(`keystrokes ${keys.map(Math.round).join(', ')} ms, median ${Math.round(typical)} ms (bound ${keyBound} ms)`);
    assert.ok(typical < keyBound, `a keystroke took ${Math.round(typical)} ms (the median of ${keys.map(Math.round).join(', ')} ms)`);
    await assertAnswering(t, `keys typed (${time})`);
    if (time === 1) await keepScreenshot(studio, home, 'nested-form-open.png');

    await studio.click('[data-testid=tool-view] header button[aria-label=Back]');
    await waitFor(() => pageScript(LISTED), { timeoutMs: 60000, what: 'the tool list after Back' });
    await assertAnswering(t, `back from the form (${time})`);
    let left = Infinity;
    await waitFor(async () => (left = webProcessMemory(studio) - listedMemory) < LEFT_BOUND,
      { timeoutMs: LEFT_WAIT_MS, intervalMs: 500, what: 'the memory given back' }).catch(() => {});
    t.diagnostic(`web process: ${megabytes(open - listedMemory)} MB more than listed with the form open, ${megabytes(left)} MB after Back`);
    assert.ok(left < LEFT_BOUND, `${LEFT_WAIT_MS / 1000} s after Back the web process holds ${megabytes(left)} MB more than with the tools listed (${time})`);
  }
});
