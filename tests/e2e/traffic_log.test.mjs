// The traffic log after eight results of 20 MB, in the real window: the logs page opens and its
// search answers with the page answering, a large result shows as the head the log keeps with the
// whole size, and the web process's memory stays bounded (a log that holds every result whole grows
// by each, and a search that writes every entry out at each keystroke stalls for seconds).
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { longestStallMs, megabytes, stallBoundMs, startBeat } from './support/page_watch.mjs';
import { webProcessMemory } from './support/web_memory.mjs';
import { executeOnce, openToolOfNewServer } from './support/tool_runs.mjs';
import { keepScreenshot, studioForFile, testWithScreenshots, waitFor } from './support/webdriver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SERVER = path.resolve(here, '../fixtures/large_result_server.mjs');
const RESULTS = 8;
// The logs page searches kept texts of bounded size and draws a screenful: it answers within a frame
// or two, which a busy machine stretches (see stallBoundMs); one that writes out every reply stalls
// for seconds.
const STALL_IDLE_MS = 1000;
// Growth of the web process from before the results to after the logs page was used: about 300 MB
// (the tool view holds the last result); a log holding every result whole grew it by 680 MB.
const GROWTH_BOUND_BYTES = 450 * 2 ** 20;

const { studio, home } = studioForFile();
const test = testWithScreenshots(studio, home, 'traffic-log');
const pageScript = (body, args) => studio.script(body, args);
const count = (css) => pageScript('return document.querySelectorAll(arguments[0]).length', [css]);
const listRows = () => pageScript('const list = document.querySelector("[data-testid=log-list]"); return list ? Number(list.dataset.rows) : 0');

let before = 0;

async function assertHealthy(t, what) {
  const stall = await longestStallMs(studio);
  const bound = await stallBoundMs(studio, STALL_IDLE_MS);
  const bytes = webProcessMemory(studio);
  t.diagnostic(`${what}: longest stall ${stall} ms (bound ${bound} ms), web process ${megabytes(before)} MB before the results, ${megabytes(bytes)} MB now`);
  assert.ok(stall < bound, `the page was busy for ${stall} ms (${what})`);
  assert.ok(bytes - before < GROWTH_BOUND_BYTES, `the web process grew by ${megabytes(bytes - before)} MB (${what})`);
}

test(`after ${RESULTS} results of 20 MB the logs page opens and searches with the page answering and the memory bounded`, async (t) => {
  await openToolOfNewServer(studio, { name: 'Large results', command: `node ${SERVER}`, tool: 'large_text' });
  before = webProcessMemory(studio);

  for (let run = 0; run < RESULTS; run++) await executeOnce(studio);
  t.diagnostic(`after ${RESULTS} results: web process ${megabytes(webProcessMemory(studio))} MB`);

  await startBeat(studio);
  await longestStallMs(studio);
  await studio.clickText('Logs', { within: '[data-testid=sidebar]' });
  await studio.click('#logs-tab-traffic');
  await waitFor(async () => (await listRows()) > 2 * RESULTS, { timeoutMs: 30000, what: 'the traffic entries' });
  assert.equal(await count('[data-testid=log-dropped]'), 0);
  assert.ok(await count('[data-testid=log-row]') < 100);
  await assertHealthy(t, 'the logs page opened');

  // Each call's request and reply.
  const search = 'input[aria-label="Search logs..."]';
  await studio.type(search, 'tools/call');
  await waitFor(async () => (await listRows()) === 2 * RESULTS, { what: `the ${2 * RESULTS} entries of the calls` });

  // A reply opens to the head the log keeps, with the size of the whole.
  await studio.clickFound(`const rows = document.querySelectorAll('[data-testid=log-row]');
    return rows.length > 0 && rows[rows.length - 1].querySelector('button[aria-expanded]');`);
  const notice = await waitFor(() => pageScript(`const notice = document.querySelector('[data-testid=log-row] [data-testid=text-preview-size]');
    return notice && notice.textContent`), { what: 'the kept head of the reply' });
  assert.match(notice, /^Showing the first 262,144 of [\d,]+ characters \(2\d(\.\d)? MB\)$/);
  await keepScreenshot(studio, home, 'traffic-log-reply.png');
  await assertHealthy(t, 'a reply opened');

  // Each keystroke narrows the list: every reply holds "row 000100" in its head, none "row 0001000".
  for (const [keys, expected] of [['row 0001', RESULTS], ['00', RESULTS], ['0', 0]]) {
    await studio.type(search, keys, { clear: keys === 'row 0001' });
    await waitFor(async () => (await listRows()) === expected, { what: `${expected} entries for the search` });
  }
  await assertHealthy(t, 'the logs searched');
});
