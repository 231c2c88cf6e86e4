// The pages of a server built to be large, in the real window: 50,000 resources, 2,000 prompts,
// an enum of 100,000 values, 10,000 tools and a megabyte of error stream a second. Each page is
// opened and used as a person would, while a beat in the page notes its longest stall and the web
// process's memory is read: the page keeps answering and the memory stays bounded.
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { STDERR_TABLE } from '../fixtures/scale_server.mjs';
import { addStdioServer, openSwitcher, waitForSplashToGo, waitForStatus } from './support/project_shell.mjs';
import { longestStallMs, megabytes, stallBoundMs, startBeat } from './support/page_watch.mjs';
import { median } from '../../bench/support/median.mjs';
import { webProcessMemory } from './support/web_memory.mjs';
import { keepScreenshot, studioForFile, testWithScreenshots, waitFor } from './support/webdriver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SERVER = path.resolve(here, '../fixtures/scale_server.mjs');
const serverCommand = (sizes) => `env ${Object.entries(sizes).map(([name, value]) => `${name}=${value}`).join(' ')} node ${SERVER}`;

// A page that draws only what is in view answers within a frame or two; a busy machine stretches
// that (see stallBoundMs), and a page that draws every item stalls for many seconds.
const STALL_IDLE_MS = 1000;
// A keystroke in a search over 10,000 items draws only the rows in view, and so costs little more
// than one that leaves ten rows or fewer: the median stall of the keystrokes that leave more is
// held to KEY_RATIO times the median of those, which the same search types in the same minute (a
// busy machine stretches both alike; medians, since it also stalls a keystroke now and then for
// nothing it did). Drawing every match again stalls the page for seconds, and drawing 500 rows
// anew for 0.2-0.3 s, several times a narrow keystroke's stall; a bound of an idle figure times
// the page's measured slowdown passed the latter. Each keystroke is also held to the page's stall
// bound.
const KEY_RATIO = 3;
const NARROW_ROWS = 10;
// The web process's resident memory while the large lists are shown: the studio's own pages take
// 300-600 MB here; a page holding every row took 1.8 to 7.6 GB.
const MEMORY_BOUND_BYTES = 1200 * 2 ** 20;

const { studio, home } = studioForFile();
const test = testWithScreenshots(studio, home, 'scale-pages');
const pageScript = (body, args) => studio.script(body, args);

// After `what`: the page was never busy past the bound and its memory is within the bound.
async function assertHealthy(t, what) {
  const stall = await longestStallMs(studio);
  const bound = await stallBoundMs(studio, STALL_IDLE_MS);
  const bytes = webProcessMemory(studio);
  t.diagnostic(`${what}: longest stall ${stall} ms (bound ${bound} ms), web process ${megabytes(bytes)} MB`);
  assert.ok(stall < bound, `the page was busy for ${stall} ms (${what})`);
  assert.ok(bytes < MEMORY_BOUND_BYTES, `the web process holds ${megabytes(bytes)} MB (${what})`);
}

const openPage = (label) => studio.clickText(label, { within: '[data-testid=sidebar]' });
const count = (css) => pageScript('return document.querySelectorAll(arguments[0]).length', [css]);
const listRows = (css) => pageScript('const list = document.querySelector(arguments[0]); return list ? Number(list.dataset.rows) : -1', [css]);

test('a canvas of 50,000 resources and 2,000 prompts draws the first of each with the number of the rest', async (t) => {
  await studio.waitForText('No projects yet', { timeoutMs: 30000 });
  await waitForSplashToGo(studio);
  await startBeat(studio);
  await studio.clickText('Add Server', { within: 'main' });
  await addStdioServer(studio, 'Scale lists', serverCommand({ SCALE_TOOLS: 0, SCALE_PROPERTIES: 0, SCALE_DESCRIPTION: 0 }));
  await waitForStatus(studio, 'Connected');
  await studio.waitForText('+49,980 more resources', { timeoutMs: 120000 });
  await studio.waitForText('+1,980 more prompts');
  // The agent, two tools, 20 resources, 20 prompts and the two cards of the rest.
  assert.equal(await count('[data-testid=tools-canvas] .react-flow__node'), 45);
  await keepScreenshot(studio, home, 'scale-pages-canvas.png');
  await assertHealthy(t, 'the canvas');
  // Used: the filter of resources keeps the agent, the 20 and the card of the rest.
  const filter = (name) => studio.clickText(name, { within: '[data-testid=tools-canvas] [role=toolbar]', exact: false });
  await filter('Resources');
  await waitFor(async () => (await count('[data-testid=tools-canvas] .react-flow__node')) === 22, { what: 'the resources of the canvas' });
  await filter('All');
  await waitFor(async () => (await count('[data-testid=tools-canvas] .react-flow__node')) === 45, { what: 'the whole canvas' });
  await assertHealthy(t, 'the canvas filtered');
});

// Opens a list page from the sidebar, waits for its `total` items, of which it must draw a
// screenful, and searches `search` down to its one row.
async function openAndSearch(t, { label, page, row, total, search }) {
  await openPage(label);
  await waitFor(async () => (await listRows(`[data-testid=${page}] ul`)) === total, { timeoutMs: 60000, what: `the ${total} items of ${label}` });
  assert.ok(await count(`[data-testid=${row}]`) < 100);
  await assertHealthy(t, `the ${label} page opened`);
  await studio.type(`input[aria-label="Search ${label.toLowerCase()}..."]`, search);
  await waitFor(async () => (await count(`[data-testid=${row}]`)) === 1, { what: `the one match of ${search}` });
}

test('the resources page lists 50,000 resources a screenful at a time, finds one by search and reads it', async (t) => {
  await openAndSearch(t, { label: 'Resources', page: 'resources-page', row: 'resource-row', total: 50000, search: 'resource_49999' });
  await studio.click('[data-testid=resource-row] button');
  await studio.waitForText('The text of scale://resource/49999');
  await keepScreenshot(studio, home, 'scale-pages-resources.png');
  await assertHealthy(t, 'the resources page searched');
});

test('the prompts page lists 2,000 prompts a screenful at a time and finds one by search', async (t) => {
  await openAndSearch(t, { label: 'Prompts', page: 'prompts-page', row: 'prompt-row', total: 2000, search: 'prompt_02000' });
  await assertHealthy(t, 'the prompts page searched');
});

test('an enum of 100,000 values is a searchable picker that draws what is in view and sends the choice', async (t) => {
  await openPage('Tools');
  await studio.click('[data-testid=tool-row][data-tool=long_enum]');
  await studio.click('[data-testid=searchable-picker] button');
  assert.ok(await count('[data-testid=picker-panel] [role=option]') < 60);
  await assertHealthy(t, 'the picker opened');
  await studio.type('[data-testid=picker-panel] input', 'value_099999');
  await waitFor(async () => (await pageScript('return document.querySelector("[data-testid=picker-count]").textContent')) === '1 of 100,000',
    { what: 'the one value' });
  await studio.type('[data-testid=picker-panel] input', '\uE007');
  await waitFor(async () => (await pageScript('return document.querySelector("[data-testid=searchable-picker] button").textContent')).startsWith('value_099999'),
    { what: 'the chosen value' });
  await keepScreenshot(studio, home, 'scale-pages-picker.png');
  await studio.clickText('Execute Tool');
  const result = await waitFor(() => pageScript('const r = document.querySelector("[data-testid=tool-result-json]"); return r && r.textContent'),
    { what: 'the result' });
  assert.match(result, /\\"choice\\":\\"value_099999\\"/);
  await assertHealthy(t, 'the picker chose');
});

test('10,000 tools: the canvas says so, the tools list draws a screenful and searches within a frame', async (t) => {
  // Away from the tool's form, whose submit button would be the dialog's namesake.
  await studio.click('[data-testid=sidebar] a[href="/"]');
  await openSwitcher(studio);
  await studio.clickText('Add New Project');
  await addStdioServer(studio, 'Scale tools', serverCommand({
    SCALE_RESOURCES: 0, SCALE_PROMPTS: 0, SCALE_PROPERTIES: 0, SCALE_ENUM: 0, SCALE_DESCRIPTION: 0,
    SCALE_STDERR_BYTES: 1024 * 1024, SCALE_STDERR_TABLE: 1,
  }));
  await waitForStatus(studio, 'Connected');
  await studio.click('[data-testid=sidebar] a[href="/"]');
  await studio.waitForText('Canvas Unavailable', { timeoutMs: 60000 });
  await studio.waitForText('This project has 10001 tools.', { exact: false });
  await assertHealthy(t, 'the canvas of 10,001 tools');
  await openPage('Tools');
  await waitFor(async () => (await listRows('[data-testid=tool-list] ul')) === 10001, { timeoutMs: 60000, what: 'the 10,001 tools' });
  assert.ok(await count('[data-testid=tool-row]') < 100);
  await assertHealthy(t, 'the tools page opened');
  // Each keystroke narrows the list (tool_00001 to tool_09999, then a tenth of them at each step),
  // then goes back and forth between ten rows and one, and is answered at once: the page is never
  // busy past a keystroke's bound.
  const BACKSPACE = '\uE003';
  const keys = [['t', 10001], ['o', 10000], ['o', 10000], ['l', 10000], ['_', 10000], ['0', 9999], ['9', 1000], ['9', 100], ['9', 10], ['9', 1],
    [BACKSPACE, 10], ['9', 1], [BACKSPACE, 10], ['9', 1]];
  const search = 'input[aria-label="Search tools..."]';
  let typed = '';
  const stalls = [];
  const anyBound = await stallBoundMs(studio, STALL_IDLE_MS);
  await longestStallMs(studio);
  for (const [key, expected] of keys) {
    typed = key === BACKSPACE ? typed.slice(0, -1) : typed + key;
    await studio.type(search, key);
    await waitFor(() => pageScript(`return document.querySelector(arguments[0]).value === arguments[1]
      && Number(document.querySelector('[data-testid=tool-list] ul').dataset.rows) === arguments[2]`, [search, typed, expected]),
    { what: `${expected} tools matching ${typed}` });
    const stall = await longestStallMs(studio);
    t.diagnostic(`the keystroke to ${typed}: longest stall ${stall} ms`);
    assert.ok(stall < anyBound, `the page was busy for ${stall} ms after the keystroke to ${typed} (bound ${anyBound} ms)`);
    stalls.push({ expected, stall });
  }
  const medianOf = (wide) => median(stalls.filter(({ expected }) => (expected > NARROW_ROWS) === wide).map(({ stall }) => stall));
  const [narrow, wide] = [medianOf(false), medianOf(true)];
  const bound = Math.round(KEY_RATIO * narrow);
  t.diagnostic(`median stall: ${wide} ms of the keystrokes to more than ${NARROW_ROWS} rows (bound ${bound} ms), ${narrow} ms of the others`);
  assert.ok(wide < bound, `a keystroke that leaves more than ${NARROW_ROWS} rows stalled the page ${wide} ms (the median), one that leaves fewer ${narrow} ms`);
  await assertHealthy(t, 'the tools search');
});

test('the logs page holds the newest lines of a megabyte a second, counts the dropped ones and keeps a table\'s spacing', async (t) => {
  await openPage('Logs');
  await waitFor(async () => (await pageScript('return document.querySelector("[data-testid=log-counts]").textContent')).includes('Server: 10000'),
    { timeoutMs: 60000, what: '10,000 held server lines' });
  assert.ok(await count('[data-testid=log-row]') < 150);
  await assertHealthy(t, 'the logs page under the flood');

  await studio.click('button[aria-label="Auto-scroll"]');
  const dropped = await waitFor(() => pageScript(`const list = document.querySelector('[data-testid=log-list]');
    list.parentElement.scrollTop = 0;
    const row = document.querySelector('[data-testid=log-dropped]');
    return row && row.textContent`), { what: 'the dropped row' });
  assert.match(dropped, /^[\d,]+ older server lines were dropped; the newest are kept\.$/);

  await studio.type('input[aria-label="Search logs..."]', 'name   |');
  const shown = await waitFor(async () => {
    const rows = await pageScript(`return [...document.querySelectorAll('[data-testid=log-text]')]
      .map((text) => [text.textContent, getComputedStyle(text).whiteSpace, text.getBoundingClientRect().width])`);
    return rows.length > 0 && rows;
  }, { what: 'the table rows' });
  assert.deepEqual([...new Set(shown.map(([text]) => text))], [STDERR_TABLE[1]]);
  assert.equal(shown[0][1], 'pre');
  await keepScreenshot(studio, home, 'scale-pages-logs.png');
  await assertHealthy(t, 'the logs page searched');
});
