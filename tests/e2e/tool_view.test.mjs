// The tool view in the real window at 1024x700: text that is not JSON in an array field is refused
// with the place it goes wrong and reaches no server (by Execute or Run as Task), empty required
// fields say beside them why Execute sends nothing (the first brought into view with its label and
// its text, "1e" in a number field not a number), a tool without a widget gives its result the
// page's width, a 5 MiB reason keeps Execute near the result, and the
// settings switch and the project switcher's connection switch show their state by their knob; the logs
// page keeps the spacing of a table the server drew with spaces.
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { addStdioServer, openSwitcher, waitForSplashToGo, waitForStatus } from './support/project_shell.mjs';
import { PREVIEWS_DRAWN } from './support/page_watch.mjs';
import { keepScreenshot, studioForFile, testWithScreenshots, waitFor } from './support/webdriver.mjs';
import { useWindowSize } from './support/window_size.mjs';
import { STDERR_TABLE } from '../fixtures/scale_server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SERVER = path.resolve(here, '../fixtures/form_server.mjs');
const SIZE = { width: 1024, height: 700 };

const { studio, home } = studioForFile();
const test = testWithScreenshots(studio, home, 'tool-view');
const pageScript = (body, args) => studio.script(body, args);

const ITEMS = '[data-testid=tool-form] textarea[name=items]';

test('text in an array field that is not JSON is refused where it goes wrong, and nothing is sent until it is mended', async () => {
  await studio.waitForText('No projects yet', { timeoutMs: 30000 });
  await waitForSplashToGo(studio);
  await useWindowSize(studio, SIZE);
  await studio.clickText('Add Server', { within: 'main' });
  await addStdioServer(studio, 'Forms', `node ${SERVER}`);
  await waitForStatus(studio, 'Connected');
  await studio.clickText('Tools', { within: '[data-testid=sidebar]' });
  await studio.click('[data-testid=tool-row][data-tool=edit_items]', { timeoutMs: 30000 });
  await studio.waitForElement(ITEMS);
  assert.equal(await pageScript('return document.querySelector("[data-testid=json-hint]").textContent'),
    'Takes a JSON array: [{"id": integer, "text"?: string}, …]');

  await studio.type(ITEMS, '[{"id":1}');
  await studio.clickText('Execute Tool');
  const problem = 'Not valid JSON: expected "," or "]" at line 1, column 10, where the text ends';
  await waitFor(() => pageScript('const p = document.querySelector("[data-testid=json-problem]"); return p && p.textContent === arguments[0]', [problem]),
    { what: 'the field to say what is wrong' });
  assert.equal(await pageScript(`return document.activeElement === document.querySelector(${JSON.stringify(ITEMS)})`), true);
  // Run as Task sends nothing either.
  await studio.clickText('Run as Async Task');
  await keepScreenshot(studio, home, 'tool-view-invalid-json.png');

  await studio.type(ITEMS, '[{"id":1,"text":"mended"}]', { clear: true });
  await waitFor(() => pageScript('return !document.querySelector("[data-testid=json-problem]")'), { what: 'the problem to go' });
  await studio.clickText('Execute Tool');
  const json = await waitFor(() => pageScript('const e = document.querySelector("[data-testid=tool-result-json]"); return e && e.textContent'),
    { timeoutMs: 30000, what: 'the result' });
  // The server's first call is the mended one, and no task was started.
  assert.deepEqual(JSON.parse(JSON.parse(json).content[0].text), { call: 1, arguments: { items: [{ id: 1, text: 'mended' }] } });
  assert.equal(await pageScript('return document.querySelectorAll("[data-testid=tool-view] [data-testid=task-started], [data-testid=tool-view] [role=alert]").length'), 0);
});

test('at 1024x700 the result of a tool without a widget takes the width of the page', async () => {
  const seen = await pageScript(`const result = document.querySelector('[data-testid=tool-result]').getBoundingClientRect();
    return { result: result.width, page: innerWidth, rightPane: Boolean(document.querySelector('[data-testid=tool-right-pane]')),
      note: document.querySelector('[data-testid=no-widget]')?.textContent, sideways: document.scrollingElement.scrollWidth > innerWidth };`);
  assert.ok(seen.result >= seen.page / 2, `the result box is ${seen.result} px wide in a page of ${seen.page} px`);
  assert.deepEqual([seen.rightPane, seen.note, seen.sideways], [false, 'No Widget Available', false]);
  await keepScreenshot(studio, home, 'tool-view-1024x700.png');
});

test('at 1024x700 a 5 MiB reason takes the result box\'s width and Execute stays within 1,000 px of the result\'s top', async () => {
  await studio.click('[data-testid=tool-view] header button[aria-label=Back]');
  await studio.click('[data-testid=tool-row][data-tool=fail_long]', { timeoutMs: 30000 });
  await waitFor(() => pageScript('return document.querySelector("[data-testid=tool-name]")?.textContent === "fail_long"'), { what: 'the tool fail_long' });
  await studio.clickText('Execute Tool');
  const layout = await waitFor(() => pageScript(`const reason = document.querySelector('[data-testid=tool-failure-reason]');
    if (!reason || !(${PREVIEWS_DRAWN})) return null;
    const result = document.querySelector('[data-testid=tool-result]').getBoundingClientRect();
    const execute = document.querySelector('[data-testid=tool-form] button[type=submit]').getBoundingClientRect();
    return { top: result.top, width: result.width, height: result.height, reason: reason.getBoundingClientRect().width, execute: execute.top, page: innerWidth };`),
  { timeoutMs: 60000, what: 'the failure\'s reason' });
  assert.ok(layout.execute - layout.top <= 1000, `Execute is ${layout.execute - layout.top} px below the result's top (the result is ${layout.height} px tall)`);
  assert.ok(layout.reason >= layout.width * 0.9, `the reason is ${layout.reason} px wide in a result box of ${layout.width} px`);
  assert.ok(layout.width >= layout.page / 2, `the result box is ${layout.width} px wide in a page of ${layout.page} px`);
  await keepScreenshot(studio, home, 'tool-view-long-reason.png');
});

// Each field of the form with the text that its control names as its description, where it sits
// below the control, and whether it has the focus.
const FIELD_STATES = `return [...document.querySelectorAll('[data-testid=tool-form] [name]')].map((control) => {
    const said = (control.getAttribute('aria-describedby') || '').split(' ').map((id) => document.getElementById(id)).filter(Boolean);
    const box = control.getBoundingClientRect();
    const text = said.map((e) => e.textContent).join(' ');
    const shown = said.every((e) => { const b = e.getBoundingClientRect(); return b.width > 0 && b.top >= box.bottom && b.top - box.bottom < 40; });
    return { name: control.name, said: text || null, shown: said.length > 0 && shown, focused: document.activeElement === control };
  });`;

test('Execute with empty required fields says beside each why it sends nothing, and the first takes the focus', async () => {
  await studio.click('[data-testid=tool-view] header button[aria-label=Back]');
  await studio.click('[data-testid=tool-row][data-tool=think]', { timeoutMs: 30000 });
  const thought = '[data-testid=tool-form] textarea[name=thought]';
  await studio.type(thought, 'A first thought');
  await studio.clickText('Execute Tool');
  const states = await waitFor(async () => {
    const seen = await pageScript(FIELD_STATES);
    return seen.some((field) => field.said) && seen;
  }, { what: 'the fields to say why' });
  assert.deepEqual(states, [
    { name: 'thought', said: null, shown: false, focused: false },
    { name: 'nextThoughtNeeded', said: null, shown: false, focused: false },
    { name: 'thoughtNumber', said: 'Required: fill in this field', shown: true, focused: true },
    { name: 'totalThoughts', said: 'Required: fill in this field', shown: true, focused: false },
  ]);
  assert.equal(await pageScript('return document.querySelector("[data-testid=tool-result]")'), null);
  await keepScreenshot(studio, home, 'tool-view-required-fields.png');

  // A value below the bound says so; filled, the fields say nothing more, and the call sent is the
  // tool's first.
  await studio.type('[data-testid=tool-form] input[name=thoughtNumber]', '0');
  await studio.type('[data-testid=tool-form] input[name=totalThoughts]', '2');
  await waitFor(async () => JSON.stringify((await pageScript(FIELD_STATES)).map((field) => field.said)) === JSON.stringify([null, null, 'Must be at least 1', null]),
    { what: 'the bound to be said' });
  await studio.type('[data-testid=tool-form] input[name=thoughtNumber]', '1', { clear: true });
  await studio.clickText('Execute Tool');
  const json = await waitFor(() => pageScript('const e = document.querySelector("[data-testid=tool-result-json]"); return e && e.textContent'),
    { timeoutMs: 30000, what: 'the result' });
  assert.deepEqual(JSON.parse(JSON.parse(json).content[0].text), { thinkCalls: 1, arguments: { thought: 'A first thought', thoughtNumber: 1, totalThoughts: 2 } });
  assert.deepEqual((await pageScript(FIELD_STATES)).map((field) => field.said), [null, null, null, null]);
});

const LONG_TITLE = '[data-testid=tool-form] textarea[name=title]';
const LONG_COUNT = '[data-testid=tool-form] input[name=count]';

// Where the focused field's label, control and what it says lie against the box that scrolls it
// and the window, and what it says.
const FOCUSED_FIELD = `const control = document.activeElement;
  let field = control && control.parentElement;
  while (field && !field.querySelector(':scope > [data-testid=field-stopped]')) field = field.parentElement;
  if (!field) return null;
  const said = field.querySelector(':scope > [data-testid=field-stopped]');
  let pane = field.parentElement;
  while (pane && !(/(auto|scroll)/.test(getComputedStyle(pane).overflowY) && pane.scrollHeight > pane.clientHeight)) pane = pane.parentElement;
  const view = pane ? pane.getBoundingClientRect() : { top: 0, bottom: innerHeight };
  return { name: control.name, said: said.textContent, labelTop: field.querySelector('label').getBoundingClientRect().top,
    saidBottom: said.getBoundingClientRect().bottom, viewTop: Math.max(0, view.top), viewBottom: Math.min(innerHeight, view.bottom) };`;

// The field that took the focus is `name`, says `said`, and shows its label and its text whole.
async function assertFocusedInView(name, said, what) {
  const seen = await waitFor(async () => {
    const now = await pageScript(FOCUSED_FIELD);
    return now && now.name === name && now;
  }, { what: `${name} to take the focus (${what})` });
  assert.equal(seen.said, said);
  // A frame may pass between the focus and its scroll.
  const shown = await waitFor(async () => {
    const now = await pageScript(FOCUSED_FIELD);
    return now && now.labelTop >= now.viewTop && now.saidBottom <= now.viewBottom && now;
  }, { timeoutMs: 5000, what: `the label and the text of ${name} in view (${what})` }).catch(() => null);
  assert.ok(shown, `${what}: ${JSON.stringify(await pageScript(FOCUSED_FIELD))}`);
}

test('the first field that stops the call is brought into view with its label and its text, below or above', async () => {
  await studio.click('[data-testid=tool-view] header button[aria-label=Back]');
  await studio.click('[data-testid=tool-row][data-tool=long_form]', { timeoutMs: 30000 });
  await studio.waitForElement(LONG_COUNT);
  assert.ok(await pageScript(`return document.querySelector(${JSON.stringify(LONG_COUNT)}).getBoundingClientRect().top > innerHeight`),
    'the form fits the window');

  // Enter in the field at the top: the empty whole number below the window's edge takes the focus.
  await studio.type(LONG_TITLE, 'Notes\uE007');
  await assertFocusedInView('count', 'Required: fill in this field', 'Enter above it');
  await keepScreenshot(studio, home, 'tool-view-focused-below.png');

  // Execute at the end, the emptied title at the top takes the focus with its label in view.
  await studio.type(LONG_COUNT, '3');
  await studio.type(LONG_TITLE, '\uE003'.repeat('Notes'.length));
  assert.equal(await pageScript(`return document.querySelector(${JSON.stringify(LONG_TITLE)}).value`), '');
  await pageScript('document.querySelector("[data-testid=tool-left-pane]").scrollTop = 1e6');
  await studio.clickText('Execute Tool');
  await assertFocusedInView('title', 'Required: fill in this field', 'Execute below it');
  await keepScreenshot(studio, home, 'tool-view-focused-above.png');
  assert.equal(await pageScript('return document.querySelector("[data-testid=tool-result]")'), null);
});

test('a number field holding text that is no number says "Not a number"', async () => {
  await studio.click('[data-testid=tool-view] header button[aria-label=Back]');
  await studio.click('[data-testid=tool-row][data-tool=long_form]', { timeoutMs: 30000 });
  await studio.waitForElement(LONG_COUNT);
  await studio.type(LONG_TITLE, 'Notes');
  for (const typed of ['1e', '-', '1e+']) {
    await studio.type(LONG_COUNT, typed, { clear: true });
    await studio.type(LONG_TITLE, '\uE007');
    const said = await waitFor(() => pageScript(`const control = document.querySelector(${JSON.stringify(LONG_COUNT)});
      const said = document.getElementById((control.getAttribute('aria-describedby') || '').split(' ')[0]);
      return document.activeElement === control && said && said.textContent;`), { what: `what the field holding ${typed} says` });
    assert.equal(said, 'Not a number', `the field holding ${JSON.stringify(typed)}`);
  }
  assert.equal(await pageScript('return document.querySelector("[data-testid=tool-result]")'), null);
});

test('at 1024x700 the logs page keeps the spacing of a table the server drew with spaces', async () => {
  await studio.clickText('Logs', { within: '[data-testid=sidebar]' });
  // Each row's text as drawn, its white-space rule and the width of the text itself.
  const rows = await waitFor(async () => {
    const seen = await pageScript(`return [...document.querySelectorAll('[data-testid=log-text]')].map((text) => {
      const range = document.createRange();
      range.selectNodeContents(text);
      return { text: text.textContent, space: getComputedStyle(text).whiteSpace, width: range.getBoundingClientRect().width };
    }).filter((row) => row.text.startsWith('+') || row.text.startsWith('|'));`);
    return seen.length === STDERR_TABLE.length && seen;
  }, { timeoutMs: 30000, what: 'the table\'s lines' });
  // The lines are the server's, spaces and all, and as wide as each other.
  assert.deepEqual(rows.map((row) => row.text).sort(), [...STDERR_TABLE].sort());
  assert.deepEqual([...new Set(rows.map((row) => row.space))], ['pre']);
  assert.ok(Math.max(...rows.map((row) => row.width)) - Math.min(...rows.map((row) => row.width)) < 1, `widths ${rows.map((row) => row.width)}`);
  await keepScreenshot(studio, home, 'logs-table-1024x700.png');
});

// The switch's knob and track: where the knob sits tells its state, whatever the colours. Its move
// is finished first, so the place read is where it comes to rest.
const STRICT_SWITCH = '[role=switch][aria-label="Strict Content Security Policy"]';
const knobWhen = (checked, what, css = STRICT_SWITCH) => waitFor(() => pageScript(`const track = document.querySelector(arguments[0]);
  if (!track || track.getAttribute('aria-checked') !== arguments[1]) return null;
  const knob = track.querySelector('[data-testid=switch-knob]');
  for (const move of knob.getAnimations()) move.finish();
  const place = knob.getBoundingClientRect();
  const box = track.getBoundingClientRect();
  return { share: (place.left + place.width / 2 - box.left) / box.width, knob: place.width };`, [css, checked]), { timeoutMs: 30000, what });

test('the strict-policy switch shows its state by where its knob sits', async () => {
  await studio.clickText('Settings', { within: '[data-testid=sidebar]' });
  const off = await knobWhen('false', 'the strict-policy switch');
  assert.ok(off.knob > 0 && off.share < 0.4, `the knob of the switch that is off sits at ${off.share}`);
  await keepScreenshot(studio, home, 'settings-switch-off.png');

  // Switching on asks first (a tab is open), then loads the page again under the policy, back on
  // Settings with the tab opened again.
  await studio.click(STRICT_SWITCH);
  await studio.clickText('Reload', { within: '[role=dialog]', timeoutMs: 30000 });
  await waitFor(() => pageScript('return location.search.includes("csp=strict") && document.readyState === "complete"'), { timeoutMs: 30000, what: 'the reload' });
  await waitForStatus(studio, 'Connected');
  const on = await knobWhen('true', 'the switch, on');
  assert.ok(on.share > 0.6, `the knob of the switch that is on sits at ${on.share}`);
  await keepScreenshot(studio, home, 'settings-switch-on.png');
});

test('the project switcher\'s connection switch shows its state by where its knob sits', async () => {
  await openSwitcher(studio);
  const on = await knobWhen('true', 'the connection switch, on', '[role=dialog] [role=switch][aria-label=Disconnect]');
  assert.ok(on.knob > 0 && on.share > 0.6, `the knob of the switch that is on sits at ${on.share}`);
  await keepScreenshot(studio, home, 'switcher-switch-on.png');
  await studio.click('[role=dialog] [role=switch][aria-label=Disconnect]');
  const off = await knobWhen('false', 'the connection switch, off', '[role=dialog] [role=switch][aria-label=Connect]');
  assert.ok(off.share < 0.4, `the knob of the switch that is off sits at ${off.share}`);
  await keepScreenshot(studio, home, 'switcher-switch-off.png');
});
