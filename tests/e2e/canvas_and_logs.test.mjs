// The overview canvas, the add-server dialog and the logs page in the real window, against two
// reference servers over stdio, neither with a working folder.
import assert from 'node:assert/strict';

import { REFERENCE_SERVER, addReferenceServer, openSwitcher, waitForSplashToGo, waitForStatus } from './support/project_shell.mjs';
import { keepScreenshot, studioForFile, testWithScreenshots, waitFor } from './support/webdriver.mjs';

const { studio, home } = studioForFile();
const test = testWithScreenshots(studio, home, 'canvas-logs');
const waitConnected = () => waitForStatus(studio, 'Connected');

// Counts, from the start screen on, the frames in which the connected canvas page shows neither a
// notice nor a node: the page is blank then.
const WATCH_BLANK_FRAMES = `
  window.__blankFrames = 0;
  const look = () => {
    const page = document.querySelector('[data-testid=canvas-page] main');
    const status = document.querySelector('[data-testid=sidebar-status]');
    if (page && status && status.textContent === 'Connected') {
      const visible = (el) => el.getBoundingClientRect().height > 0 && getComputedStyle(el).visibility !== 'hidden';
      const notice = [...page.querySelectorAll('h2')].some(visible);
      const node = [...page.querySelectorAll('.react-flow__node')].some(visible);
      if (!notice && !node) window.__blankFrames += 1;
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);`;

// The boxes of the graph's nodes, of the filter bar and of the graph's pane, in window pixels.
const BOXES = `
  const box = (el) => { const r = el.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; };
  const nodes = [...document.querySelectorAll('[data-testid=tools-canvas] .react-flow__node')]
    .map((el) => ({ id: el.dataset.id, visible: getComputedStyle(el).visibility !== 'hidden', ...box(el) }));
  return {
    nodes,
    bar: box(document.querySelector('[data-testid=tools-canvas] [role=toolbar]')),
    pane: box(document.querySelector('[data-testid=canvas-graph]')),
  };`;

const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

test('the overview canvas draws the reference server without overlaps, under no bar, fitted to the window', async () => {
  await studio.waitForText('No projects yet');
  await waitForSplashToGo(studio);
  await studio.script(WATCH_BLANK_FRAMES);
  await studio.clickText('Add Server', { within: 'main' });
  await addReferenceServer(studio);
  await waitConnected();

  // 1 agent, 11 tools, 2 task nodes, 7 resources and 4 prompts, measured and settled.
  let boxes;
  let previous = '';
  await waitFor(async () => {
    boxes = await studio.script(BOXES);
    const now = JSON.stringify(boxes);
    const settled = boxes.nodes.length === 25 && boxes.nodes.every((n) => n.visible) && now === previous;
    previous = now;
    return settled;
  }, { timeoutMs: 60000, intervalMs: 250, what: 'the graph to settle' });
  await keepScreenshot(studio, home, 'canvas-logs-overview.png');

  const pairs = boxes.nodes.flatMap((a, i) => boxes.nodes.slice(i + 1).filter((b) => overlaps(a, b)).map((b) => `${a.id} / ${b.id}`));
  assert.deepEqual(pairs, []);
  assert.deepEqual(boxes.nodes.filter((n) => overlaps(n, boxes.bar)).map((n) => n.id), []);
  const outside = boxes.nodes.filter((n) => n.left < boxes.pane.left || n.top < boxes.pane.top || n.right > boxes.pane.right || n.bottom > boxes.pane.bottom);
  assert.deepEqual(outside.map((n) => n.id), []);
  const ids = boxes.nodes.map((n) => n.id);
  assert.equal(ids.filter((id) => id.startsWith('task-')).length, 2);
  assert.equal(ids.filter((id) => id.startsWith('tool-')).length, 11);
  // A frame or two before the cards are measured is not a blank page.
  assert.ok(await studio.script('return window.__blankFrames') <= 3, `blank frames: ${await studio.script('return window.__blankFrames')}`);
});

test('adding a server under an open server\'s name makes the open one active and says so', async () => {
  await openSwitcher(studio);
  await studio.clickText('Add New Project');
  await studio.clickText('Other Project');
  await studio.type('input[placeholder="e.g. My Custom Server"]', 'Everything');
  await studio.type('input[placeholder="uvx mcp-server-name"]', `node --no-warnings ${REFERENCE_SERVER}`);
  await studio.click('form button[type=submit]');
  const notice = await studio.waitForElement('[role=dialog] [data-testid=add-server-notice]');
  await keepScreenshot(studio, home, 'canvas-logs-name-taken.png');
  assert.equal(await studio.text(notice),
    'The name "Everything" is taken by an open server: the open server was made active and this one was not added. Choose another name to add it.');
  const { ok: connections } = await studio.invoke('mcp_list_connections');
  assert.equal(connections.length, 1);
  assert.equal(await studio.script('return document.querySelector("[data-testid=tab-count]")'), null);
  await studio.click('[role=dialog] button[aria-label=Close]');
  await waitFor(async () => !(await studio.script('return Boolean(document.querySelector("[role=dialog]"))')), { what: 'the dialog to close' });
});

// The logs page's rows, as [source, project badge text].
const LOG_ROWS = `
  return [...document.querySelectorAll('[data-testid=log-row]')].map((row) => {
    const badges = [...row.querySelectorAll('button > span')].map((s) => s.textContent);
    return [row.dataset.source, badges.find((b) => b === 'Everything' || b === 'Second') || null];
  });`;

async function logRowsOf(expected) {
  let rows = [];
  await waitFor(async () => {
    rows = await studio.script(LOG_ROWS);
    return rows.some(([source]) => source === 'server') && rows.some(([source]) => source === 'traffic');
  }, { timeoutMs: 30000, what: `server and traffic rows of ${expected}` });
  return rows;
}

test('each stdio server\'s logs page shows its own lines and traffic, named after it', async () => {
  await openSwitcher(studio);
  await studio.clickText('Add New Project');
  await studio.clickText('Other Project');
  await studio.type('input[placeholder="e.g. My Custom Server"]', 'Second');
  await studio.type('input[placeholder="uvx mcp-server-name"]', `node ${REFERENCE_SERVER}`);
  await studio.click('form button[type=submit]');
  await waitFor(async () => (await studio.script('const e = document.querySelector("[data-testid=tab-count]"); return e && e.textContent')) === '2',
    { what: 'the second tab' });
  await waitConnected();

  await studio.clickText('Logs', { within: '[data-testid=sidebar]' });
  await studio.waitForElement('[data-testid=logs-page]');
  const second = await logRowsOf('Second');
  await keepScreenshot(studio, home, 'canvas-logs-second.png');
  assert.deepEqual(second.filter(([, name]) => name !== 'Second'), []);

  await openSwitcher(studio);
  await studio.clickFound(
    `return [...document.querySelectorAll('[data-testid=project-row] button')].find((b) => b.textContent.startsWith('Everything'))`);
  await waitFor(async () => (await studio.script('return document.querySelector("[data-testid=project-switcher-trigger]").textContent')).startsWith('Everything'),
    { what: 'Everything to be active' });
  await studio.waitForElement('[data-testid=logs-page]');
  const everything = await logRowsOf('Everything');
  await keepScreenshot(studio, home, 'canvas-logs-everything.png');
  assert.deepEqual(everything.filter(([, name]) => name !== 'Everything'), []);
});
