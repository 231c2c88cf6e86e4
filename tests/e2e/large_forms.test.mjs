// Large schemas and long descriptions in the real window: a form of 5,000 fields opens, and takes
// keystrokes, with the page answering throughout; a 1 MB description and the 3,000-character one
// of a published server show their first lines with "Show more", and the form stays in view.
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { THINKING_DESCRIPTION } from '../fixtures/scale_server.mjs';
import { addStdioServer, waitForSplashToGo, waitForStatus } from './support/project_shell.mjs';
import { longestStallMs, megabytes, PREVIEWS_DRAWN, stallBoundMs, startBeat } from './support/page_watch.mjs';
import { webProcessMemory } from './support/web_memory.mjs';
import { keepScreenshot, studioForFile, testWithScreenshots, waitFor } from './support/webdriver.mjs';
import { useWindowSize } from './support/window_size.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SERVER = path.resolve(here, '../fixtures/scale_server.mjs');
const PROPERTIES = 5000;
const DESCRIPTION = 1024 * 1024;
// The longest the page may go without running its heartbeat while a form opens or takes keys, on an
// idle machine: a page that lays the whole form out at once stalls for minutes; the bound leaves
// room for a busy machine (see stallBoundMs).
const STALL_IDLE_MS = 2000;
// What the web process may hold beyond its memory when the tools were first listed, with the form
// of 5,000 fields or a long description open (the form holds 5,000 fields of a few nodes each; a
// page that lays out every field or a description's text whole grows by gigabytes).
const MEMORY_BOUND = 400 * 2 ** 20;

const { studio, home } = studioForFile({
  env: {
    SCALE_TOOLS: '0', SCALE_RESOURCES: '0', SCALE_PROMPTS: '0', SCALE_ENUM: '0',
    SCALE_PROPERTIES: String(PROPERTIES), SCALE_DESCRIPTION: String(DESCRIPTION),
  },
});
const test = testWithScreenshots(studio, home, 'large-forms');
const pageScript = (body, args) => studio.script(body, args);

let listedMemory;

// Since the last reading the page was never busy past the bound, and its memory is within the bound.
async function assertAnswering(t, what) {
  const stall = await longestStallMs(studio);
  const bound = await stallBoundMs(studio, STALL_IDLE_MS);
  const grown = webProcessMemory(studio) - listedMemory;
  t.diagnostic(`${what}: longest stall ${stall} ms (bound ${bound} ms), web process ${megabytes(grown)} MB more than when listed`);
  assert.ok(stall < bound, `the page stalled ${stall} ms (${what})`);
  assert.ok(grown < MEMORY_BOUND, `the web process grew by ${megabytes(grown)} MB (${what})`);
}

async function openTool(name) {
  await studio.clickFound(`return [...document.querySelectorAll('[data-testid=tool-row]')].find((row) => row.dataset.tool === arguments[0])`, [name],
    { timeoutMs: 60000 });
  await waitFor(() => pageScript('const n = document.querySelector("[data-testid=tool-name]"); return n && n.textContent === arguments[0]', [name]),
    { what: `the view of ${name}` });
}

async function backToList() {
  await studio.click('[data-testid=tool-view] header button[aria-label=Back]');
  await waitFor(() => pageScript('return !document.querySelector("[data-testid=tool-view]")'), { what: 'the tool list' });
}

// Where the form's first field ends against the window's height, and the description as shown:
// its first lines (`text`, drawn with its line breaks when `lines` is pre-wrap) or, after "Show
// more", the whole as far as its preview goes (`whole`).
const formInView = () => pageScript(`const field = document.querySelector('[data-testid=tool-form] textarea, [data-testid=tool-form] input');
  const text = document.querySelector('[data-testid=tool-left-pane] [data-testid=collapsed-text]');
  const whole = document.querySelector('[data-testid=tool-left-pane] [data-testid=whole-text]');
  return { fieldBottom: field.getBoundingClientRect().bottom, window: innerHeight, text: text && text.textContent,
    lines: text && getComputedStyle(text).whiteSpace,
    whole: whole && { text: whole.textContent, height: whole.getBoundingClientRect().height } };`);

const assertFormInView = (seen) =>
  assert.ok(seen.fieldBottom <= seen.window, `the form's field ends at ${seen.fieldBottom} px in a window of ${seen.window} px`);

// "Show more" in the tool view: the whole description, in a box of at most 40% of the window.
async function showWhole() {
  await studio.clickText('Show more', { within: '[data-testid=tool-left-pane]' });
  const seen = await waitFor(async () => {
    const now = await formInView();
    return now.whole && (await pageScript(`return ${PREVIEWS_DRAWN}`)) && now;
  }, { what: 'the whole description' });
  assert.ok(seen.whole.height <= seen.window * 0.4 + 1, `the whole description is ${seen.whole.height} px tall`);
  assertFormInView(seen);
  return seen.whole.text;
}

test('the scale server is added and its tools listed', async () => {
  await studio.waitForText('No projects yet', { timeoutMs: 30000 });
  await waitForSplashToGo(studio);
  await useWindowSize(studio, { width: 1024, height: 700 });
  await studio.clickText('Add Server', { within: 'main' });
  await addStdioServer(studio, 'Scale', `node ${SERVER}`);
  await waitForStatus(studio, 'Connected');
  await studio.clickText('Tools', { within: '[data-testid=sidebar]' });
  await studio.waitForElement('[data-testid=tool-row][data-tool=wide_form]', { timeoutMs: 60000 });
  await startBeat(studio);
  listedMemory = webProcessMemory(studio);
});

test('a form of 5,000 fields opens and takes keystrokes with the page answering, within a bound of memory', async (t) => {
  await longestStallMs(studio);
  await openTool('wide_form');
  await waitFor(() => pageScript('const f = document.querySelector("[data-testid=form-fields]"); return f && f.dataset.mounted === f.dataset.total && Number(f.dataset.total)'),
    { timeoutMs: 120000, what: 'every field of the form' });
  assert.equal(await pageScript('return document.querySelectorAll("[data-testid=tool-form] textarea").length'), PROPERTIES);
  await assertAnswering(t, 'the form opened');

  const first = '[data-testid=tool-form] textarea[name=field_00001]';
  const last = `[data-testid=tool-form] textarea[name=field_0${PROPERTIES}]`;
  await studio.type(first, 'typed into the first field');
  await pageScript(`document.querySelector(${JSON.stringify(last)}).scrollIntoView()`);
  // Shift+Enter breaks the line (Enter alone runs the tool).
  await studio.type(last, 'and the last');
  await studio.pressKey('\uE007', '\uE008');
  await studio.type(last, 'on two lines');
  await assertAnswering(t, 'keys typed into the form');
  const fields = await pageScript(`const area = document.querySelector(${JSON.stringify(last)});
    return { first: document.querySelector(${JSON.stringify(first)}).value, last: area.value, lastHeight: area.getBoundingClientRect().height,
      oneLine: document.querySelector('[data-testid=tool-form] textarea[name=field_00002]').getBoundingClientRect().height };`);
  assert.deepEqual([fields.first, fields.last], ['typed into the first field', 'and the last\non two lines']);
  assert.ok(fields.lastHeight > fields.oneLine + 10, `the last field did not grow: ${fields.oneLine} px, then ${fields.lastHeight} px`);
  await keepScreenshot(studio, home, 'large-forms-wide-form.png');

  await studio.clickText('Execute Tool');
  const json = await waitFor(() => pageScript('const e = document.querySelector("[data-testid=tool-result-json]"); return e && e.textContent'),
    { timeoutMs: 60000, what: 'the result' });
  assert.deepEqual(JSON.parse(JSON.parse(json).content[0].text).arguments,
    { field_00001: 'typed into the first field', [`field_0${PROPERTIES}`]: 'and the last\non two lines' });
  await backToList();
  await assertAnswering(t, 'back from the form');
});

test('a 1 MB description shows its first lines with "Show more", bounded when shown whole, and the form stays in view', async (t) => {
  const card = await waitFor(() => pageScript(`const card = [...document.querySelectorAll('[data-testid=suggested-tool]')]
      .find((c) => c.textContent.startsWith('long_description'));
    return card && card.getBoundingClientRect().height;`), { what: 'the suggested long_description' });
  assert.ok(card < 200, `the suggested card is ${card} px tall`);
  await assertAnswering(t, 'the tools page with the 1 MB description');
  await openTool('long_description');
  const collapsed = await formInView();
  assertFormInView(collapsed);
  assert.ok(collapsed.text.length < 500, `the collapsed description has ${collapsed.text.length} characters`);
  await assertAnswering(t, 'the 1 MB description opened');

  assert.equal((await showWhole()).length, 256 * 1024);
  await assertAnswering(t, 'the 1 MB description shown whole');
  await keepScreenshot(studio, home, 'large-forms-long-description.png');
  await backToList();
  await assertAnswering(t, 'back from the 1 MB description');
});

// Whether the element scrolls sideways: its content is wider than its box.
const scrollsSideways = (css) => pageScript(`const box = document.querySelector(arguments[0]);
  return box.scrollWidth > box.clientWidth + 1;`, [css]);

test('a 1 MB description of a field and on a canvas card shows its first lines, and nothing scrolls sideways', async (t) => {
  await openTool('long_description');
  const field = await pageScript(`const form = document.querySelector('[data-testid=tool-form]');
    return { text: form.querySelector('[data-testid=collapsed-text]').textContent, placeholder: form.querySelector('input[name=count]').placeholder,
      more: [...form.querySelectorAll('button')].some((b) => b.textContent === 'Show more') };`);
  assert.ok(field.text.length < 500, `the field's description shows ${field.text.length} characters`);
  assert.ok(field.placeholder.length < 200, `the field's placeholder has ${field.placeholder.length} characters`);
  assert.ok(field.more, 'the field\'s description offers "Show more"');
  assert.equal(await scrollsSideways('[data-testid=tool-left-pane]'), false);
  assert.equal(await scrollsSideways('html'), false);
  await assertAnswering(t, 'the form with a 1 MB field description');
  await backToList();

  await studio.click('[data-testid=sidebar] a[href="/"]');
  const card = await waitFor(() => pageScript(`const card = [...document.querySelectorAll('[data-testid=canvas-node]')]
      .find((c) => c.textContent.includes('long_description'));
    const text = card && card.querySelector('[data-testid=card-description]');
    return text && { text: text.textContent.length, title: text.title.length, height: card.getBoundingClientRect().height };`),
  { timeoutMs: 60000, what: 'the card of long_description' });
  assert.ok(card.text < 2100 && card.title < 2100, `the card holds ${card.text} characters of its description, its tooltip ${card.title}`);
  assert.ok(card.height < 200, `the card is ${card.height} px tall`);
  await keepScreenshot(studio, home, 'large-forms-canvas.png');
  await assertAnswering(t, 'the canvas with a 1 MB description');
  await studio.clickText('Tools', { within: '[data-testid=sidebar]' });
  await studio.waitForElement('[data-testid=tool-row][data-tool=thinking]', { timeoutMs: 60000 });
});

test('the 3,000-character description of a published server keeps its lines, and the form stays in view', async (t) => {
  await openTool('thinking');
  const seen = await formInView();
  assertFormInView(seen);
  assert.match(seen.text, /^A detailed tool for dynamic and reflective problem-solving through thoughts\.\nThis tool helps/);
  assert.equal(seen.lines, 'pre-wrap');
  await keepScreenshot(studio, home, 'large-forms-thinking.png');
  await assertAnswering(t, 'the 3,000-character description opened');
  const whole = await showWhole();
  assert.equal(whole, THINKING_DESCRIPTION);
  assert.match(whole, /\nWhen to use this tool:\n- Breaking down complex problems into steps\n/);
  assert.match(whole, /11\. Only set nextThoughtNeeded to false when truly done and a satisfactory answer is reached$/);
  await assertAnswering(t, 'the 3,000-character description shown whole');
});
