// Large schemas and long descriptions in the real window: a form of 5,000 fields opens, and takes
// keystrokes, with the page answering throughout; a 1 MB description and the ~3,000-character one
// of a published server show their first lines with "Show more", and the form stays in view.
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { addStdioServer, waitForSplashToGo, waitForStatus } from './support/project_shell.mjs';
import { webProcessMemory } from './support/web_memory.mjs';
import { keepScreenshot, scaled, studioForFile, testWithScreenshots, waitFor } from './support/webdriver.mjs';
import { useWindowSize } from './support/window_size.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SERVER = path.resolve(here, '../fixtures/scale_server.mjs');
const PROPERTIES = 5000;
const DESCRIPTION = 1024 * 1024;
// The longest the page may go without running its heartbeat while a form opens or takes keys: a
// page that lays the whole form out at once stalls for minutes; the bound leaves room for a busy
// machine (scaled with the tests' time setting).
const STALL_BOUND_MS = scaled(2000);
// What opening the form of 5,000 fields may add to the web process (it held 5,000 fields of a
// few nodes each; a page that lays out every field's text whole grows by gigabytes).
const MEMORY_BOUND = 400 * 2 ** 20;

const { studio, home } = studioForFile({
  env: {
    SCALE_TOOLS: '0', SCALE_RESOURCES: '0', SCALE_PROMPTS: '0', SCALE_ENUM: '0',
    SCALE_PROPERTIES: String(PROPERTIES), SCALE_DESCRIPTION: String(DESCRIPTION),
  },
});
const test = testWithScreenshots(studio, home, 'large-forms');
const pageScript = (body, args) => studio.script(body, args);

// A heartbeat in the page: the longest gap between its beats since it was last read.
const startHeartbeat = () => pageScript(`if (window.__beat) return;
  const beat = window.__beat = { last: performance.now(), longest: 0 };
  const tick = () => {
    const now = performance.now();
    beat.longest = Math.max(beat.longest, now - beat.last);
    beat.last = now;
    setTimeout(tick, 10);
  };
  tick();`);
const longestStall = () => pageScript('const longest = window.__beat.longest; window.__beat.longest = 0; return longest;');

const rssOfWebProcesses = () => webProcessMemory(studio);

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

// Whether the first field of the form is inside the window, and how tall the description is.
const formInView = () => pageScript(`const field = document.querySelector('[data-testid=tool-form] textarea, [data-testid=tool-form] input');
  const box = field.getBoundingClientRect();
  const text = document.querySelector('[data-testid=tool-left-pane] [data-testid=collapsed-text]');
  return { fieldBottom: box.bottom, height: innerHeight, text: text && text.textContent,
    pane: document.querySelector('[data-testid=tool-left-pane]').scrollHeight };`);

test('the scale server is added and its tools listed', async () => {
  await studio.waitForText('No projects yet', { timeoutMs: 30000 });
  await waitForSplashToGo(studio);
  await useWindowSize(studio, { width: 1024, height: 700 });
  await studio.clickText('Add Server', { within: 'main' });
  await addStdioServer(studio, 'Scale', `node ${SERVER}`);
  await waitForStatus(studio, 'Connected');
  await studio.clickText('Tools', { within: '[data-testid=sidebar]' });
  await studio.waitForElement('[data-testid=tool-row][data-tool=wide_form]', { timeoutMs: 60000 });
});

test('a form of 5,000 fields opens and takes keystrokes with the page answering, within a bound of memory', async (t) => {
  await startHeartbeat();
  const before = rssOfWebProcesses();
  await longestStall();
  await openTool('wide_form');
  await waitFor(() => pageScript('const f = document.querySelector("[data-testid=form-fields]"); return f && f.dataset.mounted === f.dataset.total && Number(f.dataset.total)'),
    { timeoutMs: 120000, what: 'every field of the form' });
  const opening = await longestStall();
  assert.equal(await pageScript('return document.querySelectorAll("[data-testid=tool-form] textarea").length'), PROPERTIES);
  const grown = rssOfWebProcesses() - before;
  t.diagnostic(`opening: longest stall ${Math.round(opening)} ms, web process ${Math.round(grown / 2 ** 20)} MB more`);
  assert.ok(opening < STALL_BOUND_MS, `the page stalled ${Math.round(opening)} ms while the form opened`);
  assert.ok(grown < MEMORY_BOUND, `the web process grew by ${Math.round(grown / 2 ** 20)} MB`);

  const first = '[data-testid=tool-form] textarea[name=field_00001]';
  const last = `[data-testid=tool-form] textarea[name=field_0${PROPERTIES}]`;
  await studio.type(first, 'typed into the first field');
  await pageScript(`document.querySelector(${JSON.stringify(last)}).scrollIntoView()`);
  await studio.type(last, 'and the last\uE007on two lines');
  const typing = await longestStall();
  t.diagnostic(`typing: longest stall ${Math.round(typing)} ms`);
  assert.ok(typing < STALL_BOUND_MS, `the page stalled ${Math.round(typing)} ms while keys were typed`);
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
  assert.ok(await longestStall() < STALL_BOUND_MS, 'the page stalled going back');
});

test('a 1 MB description shows its first lines with "Show more", bounded when shown whole, and the form stays in view', async () => {
  const card = await waitFor(() => pageScript(`const card = [...document.querySelectorAll('[data-testid=suggested-tool]')]
      .find((c) => c.textContent.startsWith('long_description'));
    return card && card.getBoundingClientRect().height;`), { what: 'the suggested long_description' });
  assert.ok(card < 200, `the suggested card is ${card} px tall`);
  await longestStall();
  await openTool('long_description');
  const collapsed = await formInView();
  assert.ok(collapsed.fieldBottom <= collapsed.height, `the form's field ends at ${collapsed.fieldBottom} px in a window of ${collapsed.height} px`);
  assert.ok(collapsed.text.length < 500, `the collapsed description has ${collapsed.text.length} characters`);

  await studio.clickText('Show more', { within: '[data-testid=tool-left-pane]' });
  const whole = await waitFor(() => pageScript(`const whole = document.querySelector('[data-testid=tool-left-pane] [data-testid=whole-text]');
    const field = document.querySelector('[data-testid=tool-form] textarea').getBoundingClientRect();
    return whole && { height: whole.getBoundingClientRect().height, shown: whole.textContent.length, fieldBottom: field.bottom, window: innerHeight };`),
  { what: 'the whole description' });
  assert.equal(whole.shown, 256 * 1024);
  assert.ok(whole.height <= whole.window * 0.4 + 1, `the whole description is ${whole.height} px tall`);
  assert.ok(whole.fieldBottom <= whole.window, `the form's field ends at ${whole.fieldBottom} px in a window of ${whole.window} px`);
  assert.ok(await longestStall() < STALL_BOUND_MS, 'the page stalled while the description opened');
  await keepScreenshot(studio, home, 'large-forms-long-description.png');
  await backToList();
});

test('the ~3,000-character description of a published server keeps its lines, and the form stays in view', async () => {
  await openTool('thinking');
  const seen = await formInView();
  assert.ok(seen.fieldBottom <= seen.height, `the form's field ends at ${seen.fieldBottom} px in a window of ${seen.height} px`);
  assert.match(seen.text, /^A detailed tool for dynamic and reflective problem-solving through thoughts\.\nThis tool helps/);
  await keepScreenshot(studio, home, 'large-forms-thinking.png');
  await studio.clickText('Show more', { within: '[data-testid=tool-left-pane]' });
  const whole = await waitFor(() => pageScript(`const whole = document.querySelector('[data-testid=tool-left-pane] [data-testid=whole-text]');
    return whole && whole.textContent;`), { what: 'the whole description' });
  assert.match(whole, /\nWhen to use this tool:\n- Breaking down complex problems into steps\n/);
  assert.match(whole, /11\. Only set nextThoughtNeeded to false when truly done and a satisfactory answer is reached$/);
});
