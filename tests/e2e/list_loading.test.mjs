// How the pages load a server's lists while its servers misbehave, against loopback servers a test
// steers (tests/fixtures/list_server): a tab refused at `initialize` beside a connected one never
// shows the other tab's tools; a list that is loading again is not "No tools found" when an
// earlier load ends; a refresh answered with HTTP 500 shows its failure and none of the old items.
import assert from 'node:assert/strict';

import {
  addHttpServer as addHttpServerTo, chooseHttpTransport, openSwitcher, sidebarText, startFixtureServer, waitForStatus,
} from './support/project_shell.mjs';
import {
  framesDrawn as framesDrawnIn, seenLists, toolCount as toolCountOf, toolListLoads, toolRows as toolRowsOf, watchToolList,
} from './support/tool_list_watch.mjs';
import { keepScreenshot, studioForFile, testWithScreenshots, waitFor } from './support/webdriver.mjs';

const { studio, home } = studioForFile();
const test = testWithScreenshots(studio, home, 'list-loading');

const alphaUrl = await startFixtureServer('list_server/server.mjs');
const betaUrl = await startFixtureServer('list_server/server.mjs', ['--tools', '3']);

const controlOf = (url) => new URL('/control', url).href;
async function steer(url, order) {
  const answer = await fetch(controlOf(url), { method: 'POST', body: JSON.stringify(order) });
  assert.equal(answer.status, 200, await answer.text());
}
const serverState = async (url) => (await fetch(controlOf(url))).json();

const addHttpServer = (name, url) => addHttpServerTo(studio, name, url);
const openPage = (label) => studio.clickText(label, { within: '[data-testid=sidebar]' });
const toolRows = () => toolRowsOf(studio);
const toolCount = () => toolCountOf(studio);
const watch = () => watchToolList(studio);
const seen = () => seenLists(studio);
const framesDrawn = () => framesDrawnIn(studio);

// When the page last noted an answer in its traffic log.
const lastAnswer = () => studio.script('const m = performance.getEntriesByName("traffic log").at(-1); return m ? m.startTime : -1');

// The switcher's row of `name`, clicked.
const chooseRow = async (name) => {
  await openSwitcher(studio);
  return studio.clickFound(`return [...document.querySelectorAll('[data-testid=project-row]')].find((r) => r.textContent.includes(arguments[0]))`, [name]);
};

test('a tab refused at initialize never lists the tools of the connected tab', async () => {
  await addHttpServer('Alpha', alphaUrl);
  await waitForStatus(studio, 'Connected');
  await openPage('Tools');
  await waitFor(async () => (await toolRows()).length === 7, { what: "Alpha's 7 tools" });

  await steer(betaUrl, { mode: 'refuse' });
  await openSwitcher(studio);
  await studio.clickText('Add New Project');
  await studio.clickText('Other Project');
  await studio.type('input[placeholder="e.g. My Custom Server"]', 'Beta');
  await chooseHttpTransport(studio);
  await studio.type('input[placeholder="http://localhost:3000/mcp"]', betaUrl);
  await studio.click('[role=dialog] form button[type=submit]');
  await waitFor(async () => (await sidebarText(studio, 'sidebar-status')) === 'Action Required', { timeoutMs: 60000, what: 'Beta to ask for a sign-in' });
  await openPage('Tools');
  await studio.waitForText("Sign in to list this server's tools.");
  await watch();

  // A refresh reads no other server's list: once any load it started has ended, no row is shown.
  const asked = (await serverState(alphaUrl)).asked['tools/list'];
  await studio.click('button[aria-label="Refresh tools"]');
  await framesDrawn();
  await waitFor(async () => !(await toolListLoads(studio)), { what: 'no load under way' });
  await framesDrawn();
  assert.deepEqual(await toolRows(), []);
  assert.equal(await toolCount(), '0');
  assert.equal((await serverState(alphaUrl)).asked['tools/list'], asked);

  // Alpha's list, asked for while Alpha was active, answers once Beta is active again: it is not shown.
  await steer(alphaUrl, { mode: 'hold' });
  await chooseRow('Alpha');
  await waitFor(async () => (await serverState(alphaUrl)).held >= 1, { what: "Alpha's load to wait" });
  await chooseRow('Beta');
  await studio.waitForText("Sign in to list this server's tools.");
  await watch();
  await steer(alphaUrl, { mode: 'normal' });
  while ((await serverState(alphaUrl)).held > 0) {
    const last = await lastAnswer();
    await steer(alphaUrl, { release: {}, tools: true });
    await waitFor(async () => (await lastAnswer()) !== last, { what: "Alpha's answer to reach the page" });
  }
  await framesDrawn();
  await keepScreenshot(studio, home, 'list-loading-refused-tab.png');
  assert.deepEqual(await toolRows(), []);
  assert.equal(await toolCount(), '0');
  assert.deepEqual((await seen()).rows, []);
});

test('a list loading again says nothing of "No tools found" when an earlier load ends', async () => {
  await steer(alphaUrl, { mode: 'hold' });
  await chooseRow('Alpha');
  await waitForStatus(studio, 'Connected');
  await waitFor(async () => (await serverState(alphaUrl)).held >= 1, { what: 'the first load to wait' });
  await openPage('Resources');
  await studio.waitForText('readme', { within: '[data-testid=resources-page]' });
  const before = (await serverState(alphaUrl)).held;
  await openPage('Tools');
  await waitFor(async () => (await serverState(alphaUrl)).held > before, { what: 'the second load to wait' });
  await watch();

  // Every earlier load ends (as a time-out would), the page has seen each answer, and the list still loads.
  const held = (await serverState(alphaUrl)).held;
  for (let i = 0; i < held - 1; i++) {
    const last = await lastAnswer();
    await steer(alphaUrl, { release: { error: { code: -32001, message: 'Request timed out' } } });
    await waitFor(async () => (await lastAnswer()) !== last, { what: 'the earlier answer to reach the page' });
  }
  await framesDrawn();
  assert.ok(await toolListLoads(studio), 'the list still loads');
  assert.equal(await studio.script('return Boolean(document.querySelector("[data-testid=tool-list-failure]"))'), false);
  assert.deepEqual((await seen()).texts, []);

  // The latest load (and any the page started since) answers.
  await steer(alphaUrl, { mode: 'normal' });
  while ((await serverState(alphaUrl)).held > 0) await steer(alphaUrl, { release: {}, tools: true });
  await waitFor(async () => (await toolRows()).length === 7, { what: 'the latest load\'s 7 tools' });
  assert.deepEqual((await seen()).texts, []);
});

test('a refresh answered with HTTP 500 shows its failure and none of the tools from before; the canvas says why it is empty', async () => {
  // On its own too: whatever an earlier check left held answers.
  await steer(alphaUrl, { mode: 'normal' });
  while ((await serverState(alphaUrl)).held > 0) await steer(alphaUrl, { release: {}, tools: true });
  await studio.click('button[aria-label="Refresh tools"]');
  await waitFor(async () => (await toolRows()).length === 7, { what: "Alpha's 7 tools" });
  await steer(alphaUrl, { mode: 'fail' });
  await studio.click('button[aria-label="Refresh tools"]');
  const failure = await studio.waitForElement('[data-testid=tool-list-failure]');
  assert.match(await studio.text(failure), /^Failed to load tools: HTTP 500/);
  assert.deepEqual(await toolRows(), []);
  assert.equal(await toolCount(), '0');
  await keepScreenshot(studio, home, 'list-loading-failed-refresh.png');

  await studio.click('[data-testid=sidebar] a[href="/"]');
  await studio.click('[data-testid=canvas-page] header button[aria-label="Refresh"]');
  await studio.waitForText('Nothing to Show');
  const texts = await studio.script('return [...document.querySelectorAll("[data-testid=canvas-list-failure]")].map((p) => p.textContent)');
  assert.deepEqual(texts.map((text) => text.replace(/: HTTP 500.*/s, '')), ['Failed to load tools', 'Failed to load resources', 'Failed to load prompts']);
  await keepScreenshot(studio, home, 'list-loading-canvas.png');
});
