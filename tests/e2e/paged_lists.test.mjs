// A server that pages its lists by `nextCursor` (the scale fixture in pages of 5,000): 100,001
// tools in 21 pages, 100,000 resources and 100,000 prompts in 20 pages each. Every page is read:
// the canvas counts every tool, and the last page's items are found by search on the tools,
// resources and prompts pages, while the page keeps answering.
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { addStdioServer, waitForSplashToGo, waitForStatus } from './support/project_shell.mjs';
import { longestStallMs, stallBoundMs, startBeat } from './support/page_watch.mjs';
import { keepScreenshot, studioForFile, testWithScreenshots, waitFor } from './support/webdriver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SERVER = path.resolve(here, '../fixtures/scale_server.mjs');
const SIZES = {
  SCALE_TOOLS: 100000, SCALE_RESOURCES: 100000, SCALE_PROMPTS: 100000, SCALE_PAGE: 5000,
  SCALE_PROPERTIES: 0, SCALE_ENUM: 0, SCALE_DESCRIPTION: 0,
};
const COMMAND = `env ${Object.entries(SIZES).map(([name, value]) => `${name}=${value}`).join(' ')} node ${SERVER}`;
// The scale fixture's "thinking" tool comes before the plain ones.
const TOOL_COUNT = SIZES.SCALE_TOOLS + 1;

// As on the other scale pages: a page that draws only what is in view answers within a frame or
// two, stretched by a busy machine (see stallBoundMs).
const STALL_IDLE_MS = 1000;

const { studio, home } = studioForFile();
const test = testWithScreenshots(studio, home, 'paged-lists');
const pageScript = (body, args) => studio.script(body, args);
const count = (css) => pageScript('return document.querySelectorAll(arguments[0]).length', [css]);
const listRows = (css) => pageScript('const list = document.querySelector(arguments[0]); return list ? Number(list.dataset.rows) : -1', [css]);

async function assertAnswering(t, what) {
  const stall = await longestStallMs(studio);
  const bound = await stallBoundMs(studio, STALL_IDLE_MS);
  t.diagnostic(`${what}: longest stall ${stall} ms (bound ${bound} ms)`);
  assert.ok(stall < bound, `the page was busy for ${stall} ms (${what})`);
}

test('the canvas counts the tools of every page', async (t) => {
  await studio.waitForText('No projects yet', { timeoutMs: 30000 });
  await waitForSplashToGo(studio);
  await startBeat(studio);
  await studio.clickText('Add Server', { within: 'main' });
  await addStdioServer(studio, 'Paged lists', COMMAND);
  await waitForStatus(studio, 'Connected');
  await studio.waitForText(`This project has ${TOOL_COUNT} tools.`, { exact: false, timeoutMs: 120000 });
  assert.equal(await count('[data-testid=list-limit-notice]'), 0);
  await assertAnswering(t, 'the canvas');
});

// Opens a list page, waits for every item of every page, and finds one of the last page.
async function openAndFind(t, { label, page, row, total, search }) {
  await studio.clickText(label, { within: '[data-testid=sidebar]' });
  await waitFor(async () => (await listRows(`[data-testid=${page}] ul`)) === total, { timeoutMs: 120000, what: `the ${total} items of ${label}` });
  await studio.type(`input[aria-label="Search ${label.toLowerCase()}..."]`, search);
  await waitFor(async () => (await count(`[data-testid=${row}]`)) === 1, { what: `the one match of ${search}` });
  assert.equal(await count('[data-testid=list-limit-notice]'), 0);
  await keepScreenshot(studio, home, `paged-lists-${page}.png`);
  await assertAnswering(t, `the ${label} page searched`);
}

test('the tools page lists and finds the tools of the last page', (t) =>
  openAndFind(t, { label: 'Tools', page: 'tool-list', row: 'tool-row', total: TOOL_COUNT, search: 'tool_100000' }));

test('the resources page lists and finds the resources of the last page', async (t) => {
  await openAndFind(t, { label: 'Resources', page: 'resources-page', row: 'resource-row', total: SIZES.SCALE_RESOURCES, search: 'resource_99999' });
  await studio.click('[data-testid=resource-row] button');
  await studio.waitForText('The text of scale://resource/99999');
});

test('the prompts page lists and finds the prompts of the last page', (t) =>
  openAndFind(t, { label: 'Prompts', page: 'prompts-page', row: 'prompt-row', total: SIZES.SCALE_PROMPTS, search: 'prompt_99998' }));
