// The traffic log after eight results of 20 MB, in the real window: the logs page opens and its
// search answers with the page answering, a large result shows as the head the log keeps with the
// whole size, and the web process's memory stays bounded (a log that holds every result whole grows
// by each, and a search that writes every entry out at each keystroke stalls for seconds).
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { addStdioServer, openSwitcher, waitForStatus } from './support/project_shell.mjs';
import { longestStallMs, megabytes, stallBoundMs, startBeat } from './support/page_watch.mjs';
import { webProcessMemory } from './support/web_memory.mjs';
import { executeOnce, openToolForm, openToolOfNewServer } from './support/tool_runs.mjs';
import { keepScreenshot, studioForFile, testWithScreenshots, waitFor } from './support/webdriver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SERVER = path.resolve(here, '../fixtures/large_result_server.mjs');
const SCALE_SERVER = path.resolve(here, '../fixtures/scale_server.mjs');
const RESULTS = 8;
// The logs page searches kept texts of bounded size and draws a screenful: it answers within a frame
// or two, which a busy machine stretches (see stallBoundMs); one that writes out every reply stalls
// for seconds.
const STALL_IDLE_MS = 1000;
// The log's own work for one reply, which keeps the head of its JSON: a few milliseconds on an idle
// machine whatever the reply's size; a log that walks the whole reply took 1.4 s for 100,000 items
// and 2.7 s for 200,000 resources.
const TRAFFIC_LOG_IDLE_MS = 100;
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
  assert.match(notice, /^Showing the first 262,144 characters of a reply of [\d,]+ characters \(2\d(\.\d)? MB\)$/);
  await keepScreenshot(studio, home, 'traffic-log-reply.png');
  await assertHealthy(t, 'a reply opened');

  // Each keystroke narrows the list: every reply holds "row 000100" in its head, none "row 0001000".
  for (const [keys, expected] of [['row 0001', RESULTS], ['00', RESULTS], ['0', 0]]) {
    await studio.type(search, keys, { clear: keys === 'row 0001' });
    await waitFor(async () => (await listRows()) === expected, { what: `${expected} entries for the search` });
  }
  await assertHealthy(t, 'the logs searched');
});

// Every "traffic log" measure the page takes from here on (the timeline keeps only the latest).
const watchTrafficLog = () => pageScript(`window.__trafficLog = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) if (entry.name === 'traffic log') window.__trafficLog.push(Math.round(entry.duration));
  }).observe({ type: 'measure' });`);

test('the log keeps a reply of 200,000 resources and one of 100,000 items at the cost of its head', async (t) => {
  await studio.click('[data-testid=sidebar] a[href="/"]');
  await watchTrafficLog();
  await openSwitcher(studio);
  await studio.clickText('Add New Project');
  await addStdioServer(studio, 'Scale lists', `env SCALE_TOOLS=0 SCALE_PROMPTS=0 SCALE_PROPERTIES=0 SCALE_ENUM=0 SCALE_DESCRIPTION=0 SCALE_RESOURCES=200000 SCALE_RESULT_ITEMS=100000 node ${SCALE_SERVER}`);
  await waitForStatus(studio, 'Connected');
  await studio.waitForText('+199,980 more resources', { timeoutMs: 180000 });
  await openToolForm(studio, 'many_items');
  await executeOnce(studio);
  const measures = await pageScript('return window.__trafficLog');
  const bound = await stallBoundMs(studio, TRAFFIC_LOG_IDLE_MS);
  t.diagnostic(`the traffic log's measures: ${measures.join(', ')} ms (bound ${bound} ms)`);
  assert.ok(measures.length >= 2, `${measures.length} replies were logged`);
  assert.ok(Math.max(...measures) < bound, `the traffic log took ${Math.max(...measures)} ms for one reply`);

  // Both replies are kept as their heads, with the size of the reply as received.
  await studio.clickText('Logs', { within: '[data-testid=sidebar]' });
  await studio.click('#logs-tab-traffic');
  const search = 'input[aria-label="Search logs..."]';
  for (const [method, size] of [['resources/list', /\(2\d(\.\d)? MB\)$/], ['tools/call', /\([1-9](\.\d)? MB\)$/]]) {
    await studio.type(search, method, { clear: true });
    await waitFor(async () => (await listRows()) >= 2, { what: `the entries of ${method}` });
    await studio.clickFound(`const rows = document.querySelectorAll('[data-testid=log-row]');
      return rows.length > 0 && rows[rows.length - 1].querySelector('button[aria-expanded=false]');`);
    const notice = await waitFor(() => pageScript(`const notices = document.querySelectorAll('[data-testid=log-row] [data-testid=text-preview-size]');
      return notices.length > 0 && notices[notices.length - 1].textContent`), { what: `the kept head of ${method}` });
    assert.match(notice, /^Showing the first 262,144 characters of a reply of [\d,]+ characters/);
    assert.match(notice, size);
    await studio.clickFound(`const rows = document.querySelectorAll('[data-testid=log-row]');
      return rows[rows.length - 1].querySelector('button[aria-expanded=true]');`);
  }
});
