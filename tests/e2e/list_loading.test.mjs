// How the pages load a server's lists while its servers misbehave, against loopback servers a test
// steers (tests/fixtures/list_server): a tab refused at `initialize` beside a connected one never
// shows the other tab's tools; a list that is loading again is not "No tools found" when an
// earlier load ends; a refresh answered with HTTP 500 shows its failure and none of the old items;
// the tools page opened again keeps its list while it reads it; a cursor that comes round again is
// named as what cut the list, on the canvas too; the canvas draws the lists that have arrived
// beside one that never answers; a page opened while its list is read joins that read, and a read
// that no page waits for stops.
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
// Its tools come in pages, each held until a check answers it.
const deltaUrl = await startFixtureServer('list_server/server.mjs');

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

// Answers every tools/list the server holds with its tools, the page seeing each answer.
async function releaseHeld(url) {
  await steer(url, { mode: 'normal' });
  while ((await serverState(url)).held > 0) await steer(url, { release: {}, tools: true });
}

const canvasNodes = () => pageScript(`return [...document.querySelectorAll('[data-testid=tools-canvas] [data-testid=canvas-node]')]
  .map((node) => node.textContent)`);
const openCanvas = () => studio.click('[data-testid=sidebar] a[href="/"]');
const refreshCanvas = () => studio.click('[data-testid=canvas-page] header button[aria-label="Refresh"]');
const pageScript = (body, args) => studio.script(body, args);
const texts = (css) => pageScript('return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent)', [css]);

// Notes the cursor of every tools/list page the page asks for ("first" for the first page), as
// its call leaves for the backend; `pagesAsked` reads them.
const notePagesAsked = () => pageScript(`
  window.__toolPagesAsked = [];
  if (window.__toolPagesWatch) window.removeEventListener('message', window.__toolPagesWatch);
  window.__toolPagesWatch = (event) => {
    const call = event.data && event.data.__marrowdesk_call;
    if (call && call.args && call.args.method === 'tools/list') window.__toolPagesAsked.push(call.args.params?.cursor ?? 'first');
  };
  window.addEventListener('message', window.__toolPagesWatch);`);
const pagesAsked = () => pageScript('return window.__toolPagesAsked');

// Answers the held tools/list pages one by one, as each is asked for, until `done` holds.
async function answerPagesUntil(url, done, what) {
  for (;;) {
    const next = await waitFor(async () => {
      if (await done()) return 'done';
      return (await serverState(url)).held > 0 && 'held';
    }, { what: `the next page asked for, or ${what}` });
    if (next === 'done') return;
    await steer(url, { release: {}, tools: true });
  }
}
const refreshing = () => pageScript('return Boolean(document.querySelector("[data-testid=tool-list-refreshing]"))');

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

test('opened again, the tools page keeps the tools it holds while it reads the list again, with a sign that it is refreshing', async () => {
  await releaseHeld(alphaUrl);
  await openPage('Tools');
  await studio.click('button[aria-label="Refresh tools"]');
  await waitFor(async () => (await toolRows()).length === 7, { what: "Alpha's 7 tools" });
  const askedBefore = (await serverState(alphaUrl)).asked['tools/list'];
  await openCanvas();
  await studio.waitForElement('[data-testid=tools-canvas]', { timeoutMs: 30000 });
  // The canvas's reads have begun and ended: the page opened next reads the list again, not joins them.
  await waitFor(async () => (await serverState(alphaUrl)).asked['tools/list'] > askedBefore, { what: 'the canvas to read the list' });
  await waitFor(() => pageScript('return !document.querySelector("[data-testid=canvas-lists-loading]")'), { what: "the canvas's reads to end" });

  await steer(alphaUrl, { mode: 'hold' });
  const before = (await serverState(alphaUrl)).held;
  await watch();
  await openPage('Tools');
  await waitFor(async () => (await serverState(alphaUrl)).held > before, { what: 'the list to be read again' });
  await framesDrawn();
  assert.equal((await toolRows()).length, 7);
  assert.equal(await toolCount(), '7');
  assert.equal(await toolListLoads(studio), false, 'the held list gave way to placeholders');
  assert.equal(await pageScript('return document.querySelector("[data-testid=tool-list-refreshing]")?.textContent'), 'Refreshing the list...');
  await keepScreenshot(studio, home, 'list-loading-refreshing.png');

  await releaseHeld(alphaUrl);
  await waitFor(() => pageScript('return !document.querySelector("[data-testid=tool-list-refreshing]")'), { what: 'the refresh to end' });
  assert.equal((await toolRows()).length, 7);
  // From the moment the page opened, the list never read "No tools found".
  assert.deepEqual((await seen()).texts, []);
});

test('a cursor that comes round again: the tools page says so, and the canvas says that the resources list was cut', async () => {
  await releaseHeld(alphaUrl);
  await steer(alphaUrl, { repeatCursor: ['tools', 'resources'] });
  await openPage('Tools');
  await studio.click('button[aria-label="Refresh tools"]');
  const notice = await waitFor(() => pageScript('return document.querySelector("[data-testid=tool-list] [data-testid=list-limit-notice]")?.textContent'),
    { what: 'the notice of the cut tools list' });
  assert.equal(notice, 'The server named a page of its tools list a second time (a repeated cursor), so the studio stopped reading it: the 7 tools read before are shown.');
  assert.equal((await toolRows()).length, 7);

  await openCanvas();
  await refreshCanvas();
  const notices = await waitFor(async () => {
    const found = await texts('[data-testid=canvas-page] [data-testid=list-limit-notice]');
    return found.length === 2 && found;
  }, { what: 'the notices of the cut lists on the canvas' });
  assert.deepEqual(notices, [
    'The server named a page of its tools list a second time (a repeated cursor), so the studio stopped reading it: the 7 tools read before are shown.',
    'The server named a page of its resources list a second time (a repeated cursor), so the studio stopped reading it: the 1 resource read before is shown.',
  ]);
  await waitFor(async () => (await canvasNodes()).some((text) => text.includes('readme')), { what: 'the resource on the canvas' });
  await keepScreenshot(studio, home, 'list-loading-cut-lists-canvas.png');
  await steer(alphaUrl, { repeatCursor: [] });
});

test('one list that never answers: the canvas draws the lists that have arrived and names the one still loading', async () => {
  // A new server whose tools list waits from the first.
  const gammaUrl = await startFixtureServer('list_server/server.mjs');
  await steer(gammaUrl, { mode: 'hold' });
  await addHttpServer('Gamma', gammaUrl);
  await waitForStatus(studio, 'Connected');
  await openCanvas();
  await waitFor(async () => (await serverState(gammaUrl)).held > 0, { what: 'the tools list to wait' });
  const drawn = await waitFor(async () => {
    const nodes = await canvasNodes();
    return nodes.some((text) => text.includes('readme')) && nodes.some((text) => text.includes('summary')) && nodes;
  }, { what: 'the resource and the prompt on the canvas' });
  assert.ok(!drawn.some((text) => text.includes('tool_1')), 'a tool is drawn before its list answered');
  assert.equal(await pageScript('return document.querySelector("[data-testid=canvas-lists-loading]")?.textContent'), 'Loading tools...');
  assert.equal(await pageScript('return document.body.innerText.includes("Loading tools, resources, and prompts...")'), false);
  await keepScreenshot(studio, home, 'list-loading-hanging-list.png');

  await releaseHeld(gammaUrl);
  await waitFor(async () => (await canvasNodes()).some((text) => text.includes('tool_1')), { what: 'the tools on the canvas' });
  assert.equal(await pageScript('return Boolean(document.querySelector("[data-testid=canvas-lists-loading]"))'), false);
});

test('the tools page opened while the canvas reads the list joins that read: every page is asked for once', async () => {
  await steer(deltaUrl, { pages: 4 });
  await steer(deltaUrl, { mode: 'hold' });
  await addHttpServer('Delta', deltaUrl);
  await waitForStatus(studio, 'Connected');
  await openCanvas();
  await waitFor(async () => (await serverState(deltaUrl)).held > 0, { what: "the canvas's read to wait" });
  await notePagesAsked();
  await openPage('Tools');
  await studio.waitForElement('[data-testid=tool-list]');
  await framesDrawn();
  await answerPagesUntil(deltaUrl, async () => (await toolRows()).length === 7, "Delta's 7 tools");
  // No read began again from the first page, and no page was asked for twice.
  assert.deepEqual(await pagesAsked(), ['1', '2', '3']);
  assert.equal((await serverState(deltaUrl)).asked['tools/list'], 4);
});

test('a read that no page waits for stops: the pages after the one on its way are not asked for', async () => {
  await notePagesAsked();
  await studio.click('button[aria-label="Refresh tools"]');
  await waitFor(async () => (await serverState(deltaUrl)).held > 0, { what: 'the list read again to wait' });
  // The tools page goes while its first page is on its way, and no other page shows the list.
  await openPage('Logs');
  await studio.waitForElement('[data-testid=logs-page]');
  await framesDrawn();
  const last = await lastAnswer();
  await steer(deltaUrl, { release: {}, tools: true });
  await waitFor(async () => (await lastAnswer()) !== last, { what: 'the page on its way to reach the page' });
  await framesDrawn();
  assert.deepEqual(await pagesAsked(), ['first']);
  assert.equal((await serverState(deltaUrl)).held, 0);

  // Opened again, the tools page reads the list anew to its end, and shows the tools it held meanwhile.
  await openPage('Tools');
  await waitFor(async () => (await toolRows()).length === 7 && refreshing(), { what: "Delta's tools held from before, refreshing" });
  await answerPagesUntil(deltaUrl, async () => !(await refreshing()), 'the read to end');
  assert.equal((await toolRows()).length, 7);
  assert.deepEqual(await pagesAsked(), ['first', 'first', '1', '2', '3']);
});

test('a list read again by the canvas and by the tools page opened meanwhile is read once, its tools shown throughout', async () => {
  // Opened, the canvas reads the list it holds again.
  await notePagesAsked();
  await openCanvas();
  await waitFor(async () => (await serverState(deltaUrl)).held > 0, { what: "the canvas's read to wait" });
  await openPage('Tools');
  await waitFor(async () => (await toolRows()).length === 7 && refreshing(), { what: "Delta's tools held, refreshing" });
  await watch();
  await answerPagesUntil(deltaUrl, async () => !(await refreshing()), 'the read to end');
  assert.deepEqual(await pagesAsked(), ['first', '1', '2', '3']);
  assert.equal((await toolRows()).length, 7);
  assert.deepEqual((await seen()).texts, []);
  await steer(deltaUrl, { mode: 'normal' });
});
