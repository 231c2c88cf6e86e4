// A server that answers with 20 MB of text, in the real window: the page stays answering, shows the
// head of the result with the whole size, and saves the whole text; a 5 MB error text, a 20 MB
// resource and a 20 MB prompt the same. From the click to the preview the page's own beat is
// never held up for long.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { largeText, LARGE_ERROR_SIZE, LARGE_TEXT_SIZE } from '../fixtures/large_result_server.mjs';
import { waitForSplashToGo, waitForStatus } from './support/project_shell.mjs';
import { longestStallMs, PREVIEWS_DRAWN, stallBoundMs, startBeat } from './support/page_watch.mjs';
import { webProcessMemory } from './support/web_memory.mjs';
import { keepScreenshot, studioForFile, testWithScreenshots, waitFor } from './support/webdriver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const server = path.resolve(here, '../fixtures/large_result_server.mjs');
const PREVIEW_CHARACTERS = 256 * 1024;
// The page must answer within a second of the result; the deadline (see stallBoundMs) leaves room
// for a busy machine and still fails the minutes-long freeze of a page that lays the whole text out.
const ANSWER_IDLE_MS = 5000;
// The longest the page may leave its beat unanswered between the click and the drawn preview on an
// idle machine: a page that reads the reply once and draws its head stays within it, one that
// reads a script as long as the reply does not.
const STALL_IDLE_MS = 1000;

const { studio, home } = studioForFile();
const test = testWithScreenshots(studio, home, 'large-results');
const pageScript = (body, args) => studio.script(body, args);

// From the moment an element matching `css` appears, how long until the page has drawn a frame and
// is free to run the next task: noted in the page, so a frozen page cannot hide it.
const watchArrival = (css) => pageScript(`window.__arrival = null;
  const observer = new MutationObserver(() => {
    if (!document.querySelector(arguments[0])) return;
    observer.disconnect();
    const seen = performance.now();
    requestAnimationFrame(() => setTimeout(() => { window.__arrival = { seen, answered: performance.now() }; }));
  });
  observer.observe(document.body, { childList: true, subtree: true });`, [css]);

// The page's beat runs from here on; the next reading covers what follows.
async function watchStalls() {
  await startBeat(studio);
  await longestStallMs(studio);
}

async function assertAnswered(what) {
  const arrival = await waitFor(() => pageScript('return window.__arrival'), { timeoutMs: 180000, intervalMs: 200, what });
  const busy = arrival.answered - arrival.seen;
  // And a driver's script is answered at once.
  assert.equal(await pageScript('return document.readyState'), 'complete');
  await waitFor(() => pageScript(`return ${PREVIEWS_DRAWN}`), { timeoutMs: 30000, intervalMs: 100, what: `the whole preview of ${what}` });
  const stall = await longestStallMs(studio);
  const bound = await stallBoundMs(studio, STALL_IDLE_MS);
  const answerBound = bound * (ANSWER_IDLE_MS / STALL_IDLE_MS);
  assert.ok(busy < answerBound, `the page was busy for ${Math.round(busy)} ms after ${what} (bound ${answerBound} ms)`);
  assert.ok(stall < bound, `the page left its beat unanswered for ${stall} ms from the click to ${what} (bound ${bound} ms)`);
  return stall;
}

const rssOfWebProcesses = () => webProcessMemory(studio);

// Opens a tool from the list, which may draw itself again while the server's tools arrive.
const openTool = (name) => waitFor(async () => {
  if (await pageScript('return Boolean(document.querySelector("[data-testid=tool-view]"))')) return true;
  await studio.click(`[data-testid=tool-row][data-tool=${name}]`);
  return false;
}, { timeoutMs: 30000, what: `the tool ${name} to open` });

// The text of the saved file once it is whole (it is JSON, so a part of it does not read).
function savedJson(name) {
  const file = path.join(home.root, 'Downloads', name);
  return waitFor(() => {
    try {
      const text = readFileSync(file, 'utf8');
      JSON.parse(text);
      return text;
    } catch {
      return undefined;
    }
  }, { timeoutMs: 60000, intervalMs: 500, what: `the whole file ${name}` });
}

test('a 20 MB result leaves the page answering, shows its head and size, and is saved whole', async (t) => {
  await studio.waitForText('No projects yet', { timeoutMs: 30000 });
  await waitForSplashToGo(studio);
  await studio.clickText('Add Server', { within: 'main' });
  await studio.clickText('Other Project');
  await studio.type('input[placeholder="e.g. My Custom Server"]', 'Large results');
  await studio.type('input[placeholder="uvx mcp-server-name"]', `node ${server}`);
  await studio.click('form button[type=submit]');
  await waitForStatus(studio, 'Connected');
  await studio.clickText('Tools', { within: '[data-testid=sidebar]' });
  await openTool('large_text');
  await studio.waitForText('Execute Tool');
  const before = rssOfWebProcesses();

  await watchArrival('[data-testid=tool-result-json]');
  await watchStalls();
  await studio.clickText('Execute Tool');
  t.diagnostic(`longest stall: ${await assertAnswered('the 20 MB result')} ms`);

  const shown = await pageScript(`const box = document.querySelector('[data-testid=tool-result]');
    const notice = box.querySelector('[data-testid=text-preview]');
    return { shown: box.querySelector('[data-testid=tool-result-json]').textContent.length,
      noticed: notice && Number(notice.dataset.shownCharacters), whole: notice && Number(notice.dataset.wholeCharacters),
      size: notice && notice.querySelector('[data-testid=text-preview-size]').textContent };`);
  assert.equal(shown.shown, PREVIEW_CHARACTERS);
  assert.equal(shown.noticed, PREVIEW_CHARACTERS);
  assert.match(shown.size, /^Showing the first 262,144 of [\d,]+ characters \(2\d(\.\d)? MB\)$/);
  await keepScreenshot(studio, home, 'large-results-preview.png');
  t.diagnostic(`web process memory: ${Math.round(before / 2 ** 20)} MB before, ${Math.round(rssOfWebProcesses() / 2 ** 20)} MB with the result`);

  await studio.clickText('Save to file', { within: '[data-testid=tool-result]' });
  const saved = await savedJson('tool-result.json');
  assert.equal(saved.length, shown.whole);
  assert.equal(shown.size, `Showing the first 262,144 of ${saved.length.toLocaleString('en-US')} characters (${shown.size.match(/\((\S+ MB)\)/)[1]})`);
  assert.equal(shown.size.match(/\((\S+) MB\)/)[1], String(parseFloat((Buffer.byteLength(saved) / 2 ** 20).toFixed(1))));
  const reply = JSON.parse(saved);
  assert.equal(reply.content[0].text, largeText(LARGE_TEXT_SIZE));
  assert.equal(saved, JSON.stringify(reply, null, 2));
});

test('a 5 MB error text shows its head beside the failed status, and is saved whole', async (t) => {
  await studio.click('[data-testid=tool-view] header button[aria-label=Back]');
  await waitFor(() => pageScript('return !document.querySelector("[data-testid=tool-view]")'), { what: 'the tool list' });
  await openTool('large_error');
  await studio.waitForText('Execute Tool');
  await watchArrival('[data-testid=tool-failure-reason]');
  await watchStalls();
  await studio.clickText('Execute Tool');
  t.diagnostic(`longest stall: ${await assertAnswered('the 5 MB error')} ms`);

  const reason = await pageScript(`const reason = document.querySelector('[data-testid=tool-failure-reason]');
    return { shown: reason.textContent, notices: document.querySelectorAll('[data-testid=tool-result] [data-testid=text-preview]').length };`);
  const whole = largeText(LARGE_ERROR_SIZE);
  assert.equal(reason.shown, whole.slice(0, PREVIEW_CHARACTERS));
  // One for the reason, one for the result's JSON.
  assert.equal(reason.notices, 2);
  // The reason takes the result box's width and a bounded height: Execute stays near the result.
  const layout = await pageScript(`const result = document.querySelector('[data-testid=tool-result]').getBoundingClientRect();
    const reason = document.querySelector('[data-testid=tool-failure-reason]').getBoundingClientRect();
    const execute = document.querySelector('[data-testid=tool-form] button[type=submit]').getBoundingClientRect();
    return { result: [result.top, result.width], reason: reason.width, execute: execute.top };`);
  assert.ok(layout.execute - layout.result[0] <= 1000, `Execute is ${layout.execute - layout.result[0]} px below the result's top`);
  assert.ok(layout.reason >= layout.result[1] * 0.9, `the reason is ${layout.reason} px wide in a result box of ${layout.result[1]} px`);
  await keepScreenshot(studio, home, 'large-results-error.png');

  await studio.clickText('Save to file', { within: '[data-testid=tool-result] header' });
  const file = path.join(home.root, 'Downloads', 'tool-error.txt');
  const saved = await waitFor(() => {
    try {
      const text = readFileSync(file, 'utf8');
      return text.length === whole.length ? text : undefined;
    } catch {
      return undefined;
    }
  }, { timeoutMs: 60000, intervalMs: 500, what: 'the whole error file' });
  assert.equal(saved, whole);
  assert.deepEqual(readdirSync(path.join(home.root, 'Downloads')).sort(), ['tool-error.txt', 'tool-result.json']);
});

// A resource read and a prompt of 20 MB: the head is shown, the whole size stated, the page answering.
const SERVER_TEXTS = [
  { what: 'the 20 MB resource', page: 'Resources', preview: '[data-testid=resources-page] [data-testid=text-preview]', act: null },
  { what: 'the 20 MB prompt', page: 'Prompts', preview: '[data-testid=prompt-message] [data-testid=text-preview]', act: 'Run Prompt' },
];

test('a 20 MB resource and a 20 MB prompt show their heads with the page answering', async (t) => {
  for (const { what, page, preview, act } of SERVER_TEXTS) {
    if (act) {
      await studio.clickText(page, { within: '[data-testid=sidebar]' });
      await studio.click('[data-testid=prompt-row] button');
      await studio.waitForText(act);
    }
    await watchArrival(preview);
    await watchStalls();
    // The resources page reads its first resource when it opens.
    await studio.clickText(act ?? page, act ? {} : { within: '[data-testid=sidebar]' });
    t.diagnostic(`${what}: longest stall ${await assertAnswered(what)} ms`);
    const notice = await pageScript(`const n = document.querySelector(arguments[0]);
      return { shown: Number(n.dataset.shownCharacters), whole: Number(n.dataset.wholeCharacters) };`, [preview]);
    assert.deepEqual(notice, { shown: PREVIEW_CHARACTERS, whole: LARGE_TEXT_SIZE }, what);
  }
});
