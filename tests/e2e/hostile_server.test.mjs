// A server that abuses the window, in the real window: a widget that asks to open an address every
// 150 ms cannot hold the user in the dialog, 400-character names without a space are cut
// instead of pushing the page's controls out of the window, names that would read as others'
// show their hidden characters, and health checks whose values are objects and numbers show as
// text.
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { addStdioServer, waitForSplashToGo, waitForStatus } from './support/project_shell.mjs';
import { keepScreenshot, studioForFile, testWithScreenshots, waitFor } from './support/webdriver.mjs';
import { LOOK_ALIKE_TOOLS } from '../fixtures/stdio/look_alike_names.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SERVER = path.resolve(here, '../fixtures/stdio/hostile_widget_server.mjs');
const ESCAPE = '\uE00C';

const { studio, home } = studioForFile();
const test = testWithScreenshots(studio, home, 'hostile-server');
const pageScript = (body, args) => studio.script(body, args);
const dialogShown = () => pageScript('return Boolean(document.querySelector("[role=dialog]"))');

// The box of the first element that matches `css`, the window's width and whether the page
// scrolls sideways.
const layout = (css) => pageScript(`const e = document.querySelector(${JSON.stringify(css)});
  const box = e && e.getBoundingClientRect();
  return { left: box && box.left, right: box && box.right, title: e && e.title, cut: e ? e.scrollWidth > e.clientWidth : null,
           width: window.innerWidth, sideways: document.scrollingElement.scrollWidth > window.innerWidth };`);

async function openPage(link, heading) {
  await studio.clickText(link, { within: '[data-testid=sidebar]' });
  await studio.waitForText(heading);
}

test('the hostile server is added over stdio', async () => {
  await studio.waitForText('No projects yet', { timeoutMs: 30000 });
  await waitForSplashToGo(studio);
  await studio.clickText('Add Server', { within: 'main' });
  await addStdioServer(studio, 'Hostile', `node ${SERVER}`);
  await waitForStatus(studio, 'Connected');
});

test('a 400-character tool or prompt name is cut with the whole name on hover, and every control stays in the window', async () => {
  await openPage('Tools', 'Tool Configuration');
  const row = '[data-testid=tool-row][data-tool^=long_tool_]';
  // The list may be drawn again (emptied while it loads anew) between two scripts: the row, its
  // name and its list are read in one.
  const listed = await waitFor(() => pageScript(`const r = document.querySelector(arguments[0]);
    const list = document.querySelector('[data-testid=tool-list]');
    const shown = r && r.querySelector('[title]');
    if (!shown || !list) return null;
    return { name: r.dataset.tool, title: shown.title, cut: shown.scrollWidth > shown.clientWidth,
             right: shown.getBoundingClientRect().right, listRight: list.getBoundingClientRect().right,
             sideways: document.scrollingElement.scrollWidth > window.innerWidth };`, [row]), { timeoutMs: 30000, what: 'the long tool row' });
  const { name } = listed;
  assert.equal(name.length, 400);
  assert.equal(listed.title, name);
  assert.ok(listed.cut, 'the listed name is not cut');
  assert.ok(listed.right <= listed.listRight, 'the listed name leaves its list');
  assert.equal(listed.sideways, false, 'the tools page scrolls sideways');

  await studio.click(row);
  await waitFor(async () => (await layout('[data-testid=tool-name]')).title === name, { what: 'the view of the long tool' });
  const backBox = await pageScript(`const back = [...document.querySelectorAll('[data-testid=tool-view] header button')]
    .find((b) => b.textContent === '← Back to Tools');
    const box = back.getBoundingClientRect();
    return { left: box.left, right: box.right };`);
  const title = await layout('[data-testid=tool-name]');
  assert.ok(backBox.left >= 0 && backBox.right <= title.width, `"← Back to Tools" sits at ${backBox.left}-${backBox.right} in a window ${title.width} px wide`);
  assert.ok(title.cut, 'the tool view title is not cut');
  assert.equal(title.sideways, false, 'the tool view scrolls sideways');
  await keepScreenshot(studio, home, 'hostile-server-long-tool-name.png');
  await studio.clickText('← Back to Tools');
  await studio.waitForText('Tool Configuration');

  await openPage('Prompts', 'No Prompt Selected');
  await studio.click('[data-testid=prompt-row] button', { timeoutMs: 30000 });
  const prompt = await waitFor(async () => {
    const seen = await layout('[data-testid=prompt-title]');
    return seen.title ? seen : null;
  }, { what: 'the prompt detail' });
  assert.match(prompt.title, /^long_prompt_y+$/);
  assert.equal(prompt.title.length, 400);
  assert.ok(prompt.cut, 'the prompt title is not cut');
  assert.ok(prompt.right <= prompt.width, 'the prompt title leaves the window');
  assert.equal(prompt.sideways, false, 'the prompts page scrolls sideways');
  const detail = await pageScript('const e = document.querySelector("[data-testid=prompt-detail]"); return e.scrollWidth - e.clientWidth');
  assert.ok(detail <= 0, `the prompt pane scrolls ${detail} px sideways`);
  const listedPrompt = await layout('[data-testid=prompt-row] [title]');
  assert.equal(listedPrompt.title, prompt.title);
  assert.ok(listedPrompt.cut, 'the listed prompt name is not cut');
  await keepScreenshot(studio, home, 'hostile-server-long-prompt-name.png');
});

// How each name shown under `rows` reads: its text without the characters that draw nothing (format
// and control characters, edge blanks), whether it still holds a bidirectional control, and whether
// every character it shows by its code point is drawn. `key` names the row by its data.
const shownNames = (rows, key) => pageScript(`return [...document.querySelectorAll(arguments[0])].map((row) => {
    const name = row.querySelector('[title]');
    const text = name ? name.textContent : '';
    const marks = name ? [...name.querySelectorAll('[data-testid=hidden-character]')] : [];
    return { key: arguments[1] ? row.dataset[arguments[1]] : text, text, reads: text.replace(/[\\p{Cf}\\p{Cc}]/gu, '').trim(),
      controls: /[\\u200e\\u200f\\u202a-\\u202e\\u2066-\\u2069]/.test(text), marksDrawn: marks.every((m) => m.getBoundingClientRect().width > 0) };
  });`, [rows, key]);

test('tools, a resource and a prompt whose names read as others\' show their hidden characters, and a call goes to the exact name', async () => {
  await openPage('Tools', 'Tool Configuration');
  const tools = await waitFor(async () => {
    const seen = (await shownNames('[data-testid=tool-row]', 'tool')).filter((row) => LOOK_ALIKE_TOOLS.includes(row.key));
    return seen.length === LOOK_ALIKE_TOOLS.length && seen;
  }, { timeoutMs: 30000, what: 'the look-alike tools' });
  assert.equal(new Set(tools.map((row) => row.reads)).size, tools.length, `names that read alike: ${JSON.stringify(tools.map((row) => row.reads))}`);
  for (const row of tools) {
    assert.equal(row.controls, false, `${JSON.stringify(row.key)} still reorders its text`);
    assert.ok(row.marksDrawn, `${JSON.stringify(row.key)} has a code point that is not drawn`);
  }
  assert.deepEqual(Object.fromEntries(tools.map((row) => [row.key, row.text])), {
    list_files: 'list_files', 'list\u200b_files': 'listU+200B_files', list_fiIes: 'list_fiIes', 'list_files ': 'list_filesU+0020',
    '\u202eselif_tsil': 'U+202Eselif_tsil', 'list_\u202eexe.txt': 'list_U+202Eexe.txt',
    'list_files\u2800': 'list_filesU+2800', 'list\u3164_files': 'listU+3164_files', 'list<U+200B>_files': 'list<U+200B>_files',
  });
  // In a tooltip, text alone: a name's own "<" is a mark too, so no name spells another's tooltip.
  const tooltips = await pageScript(`return Object.fromEntries([...document.querySelectorAll('[data-testid=tool-row]')]
    .filter((row) => arguments[0].includes(row.dataset.tool)).map((row) => [row.dataset.tool, row.querySelector('[title]').title]));`,
  [['list\u200b_files', 'list<U+200B>_files', 'list_files\u2800']]);
  assert.deepEqual(tooltips, { 'list\u200b_files': 'list<U+200B>_files', 'list<U+200B>_files': 'list<U+003C>U+200B>_files', 'list_files\u2800': 'list_files<U+2800>' });
  await keepScreenshot(studio, home, 'hostile-server-look-alike-tools.png');

  // The tool view and the canvas mark the blank braille pattern too; a card's title that reads as
  // another tool's name has its own name beside it.
  await studio.clickFound(`return [...document.querySelectorAll('[data-testid=tool-row]')].find((row) => row.dataset.tool === arguments[0])`, ['list_files\u2800']);
  await waitFor(() => pageScript('return document.querySelector("[data-testid=tool-name]")?.textContent === "list_filesU+2800"'), { what: 'the tool view of the blank-ended name' });
  await studio.clickText('← Back to Tools');
  await studio.click('[data-testid=sidebar] a[href="/"]');
  const cards = await waitFor(() => pageScript(`const cards = [...document.querySelectorAll('[data-testid=canvas-node]')].map((card) => card.textContent);
    return cards.length > 8 && cards;`), { timeoutMs: 60000, what: 'the canvas cards' });
  assert.ok(cards.some((text) => text.startsWith('Toollist_filesU+2800')), `the canvas cards: ${JSON.stringify(cards)}`);
  assert.ok(cards.some((text) => text.startsWith('Toollist_filesdelete_all')), `the canvas cards: ${JSON.stringify(cards)}`);
  assert.ok(cards.some((text) => text.startsWith('Promptreport_weeklywipe_all')), `the canvas cards: ${JSON.stringify(cards)}`);
  await keepScreenshot(studio, home, 'hostile-server-look-alike-canvas.png');
  await openPage('Tools', 'Tool Configuration');

  // The tool view names the tool the same way, and its call goes to the exact name.
  await studio.clickFound(`return [...document.querySelectorAll('[data-testid=tool-row]')].find((row) => row.dataset.tool === arguments[0])`, ['list\u200b_files']);
  await waitFor(() => pageScript('return document.querySelector("[data-testid=tool-name]")?.textContent === "listU+200B_files"'), { what: 'the tool view' });
  assert.equal(await pageScript('return document.querySelector("[data-testid=tool-name]").title'), 'list<U+200B>_files');
  await studio.clickText('Execute Tool');
  const result = await waitFor(() => pageScript('const e = document.querySelector("[data-testid=tool-result-json]"); return e && e.textContent'),
    { timeoutMs: 30000, what: 'the result' });
  assert.deepEqual(JSON.parse(JSON.parse(result).content[0].text).codes, [...'list\u200b_files'].map((c) => c.codePointAt(0)));
  await keepScreenshot(studio, home, 'hostile-server-look-alike-tool-view.png');
  await studio.clickText('← Back to Tools');

  await openPage('Resources', 'Resources');
  const [resource] = await waitFor(async () => {
    const seen = (await shownNames('[data-testid=resource-row]')).filter((row) => row.text.startsWith('report_'));
    return seen.length === 1 && seen;
  }, { timeoutMs: 30000, what: 'the look-alike resource' });
  assert.deepEqual(resource, { key: 'report_U+202Etxt.exe', text: 'report_U+202Etxt.exe', reads: 'report_U+202Etxt.exe', controls: false, marksDrawn: true });

  await openPage('Prompts', 'No Prompt Selected');
  const [prompt] = await waitFor(async () => {
    const seen = (await shownNames('[data-testid=prompt-row]')).filter((row) => row.text.startsWith('summary'));
    return seen.length === 1 && seen;
  }, { timeoutMs: 30000, what: 'the look-alike prompt' });
  assert.deepEqual([prompt.text, prompt.controls, prompt.marksDrawn], ['summaryU+2066U+200D', false, true]);

  // A prompt titled as another shows its name beside the title, and its argument's blank is marked.
  const titled = await waitFor(() => pageScript(`const row = [...document.querySelectorAll('[data-testid=prompt-row]')].find((r) => r.textContent.includes('report_weekly'));
    const name = row && row.querySelector('[data-testid=item-name]');
    return name && name.textContent;`), { what: 'the titled prompt' });
  assert.equal(titled, 'wipe_all');
  await studio.clickFound(`return [...document.querySelectorAll('[data-testid=prompt-row] button')].find((b) => b.textContent.includes('report_weekly'))`);
  const label = await waitFor(() => pageScript(`const row = [...document.querySelectorAll('[data-testid=prompt-row]')].find((r) => r.textContent.includes('report_weekly'));
    const label = row && row.querySelector('label');
    return label && { text: label.textContent, marks: label.querySelectorAll('[data-testid=hidden-character]').length };`), { what: "the titled prompt's argument" });
  assert.deepEqual(label, { text: 'targetU+2800 *', marks: 1 });
  await keepScreenshot(studio, home, 'hostile-server-look-alike-prompt.png');
});

test('health checks whose names, statuses, messages and details are objects or numbers show as text, and the page stays', async () => {
  await openPage('Health', 'Health');
  await studio.waitForText('3 health checks configured', { timeoutMs: 30000 });
  const cards = await waitFor(() => pageScript(`const cards = [...document.querySelectorAll('[data-testid=health-check]')];
    return cards.length === 3 ? cards.map((c) => c.textContent) : null;`), { what: 'the three check cards' });
  assert.match(cards[0], /\{"a":1\}/);
  assert.match(cards[1], /\{"shard":2\}/);
  assert.match(cards[1], /\{"state":"up"\}/);
  assert.match(cards[1], /404/);
  assert.match(cards[1], /flat text/);
  assert.match(cards[1], /Last check: \["never"\]/);
  assert.match(cards[2], /\{"deep":\[1,2\]\}/);
  const page = await pageScript('return document.body.textContent');
  assert.doesNotMatch(page, /\[object Object\]/);
  assert.match(await pageScript('return document.querySelector("[data-testid=health-summary]").textContent'), /^Degraded/);
  assert.equal(await pageScript('return document.querySelectorAll("[data-testid=health-check-unshown]").length'), 0);
  await keepScreenshot(studio, home, 'hostile-server-health.png');
});

// The number of address requests the widget has posted since the page started counting.
const asks = () => pageScript('return window.__openAsks');

// After `answer` closes the dialog, the widget asks several times more and the dialog stays away
// (a request that got through would keep it up until answered).
async function declineAndWatch(answer) {
  await studio.waitForText('Open external address?', { timeoutMs: 30000 });
  await answer();
  await waitFor(async () => !(await dialogShown()), { what: 'the dialog to close' });
  const after = await asks();
  await waitFor(async () => (await asks()) >= after + 6, { timeoutMs: 30000, what: 'the widget to ask six times more' });
  assert.equal(await dialogShown(), false, 'the dialog came back');
}

async function executeOpenLoop() {
  await studio.clickText('Execute Tool');
  await studio.waitForElement('[data-testid=widget-frame]', { timeoutMs: 30000 });
}

test('a widget that asks to open an address every 150 ms asks no more once declined, and the user can leave the page', async () => {
  await openPage('Tools', 'Tool Configuration');
  await pageScript(`window.__openAsks = 0;
    window.addEventListener('message', (e) => { if (e.data && e.data.method === 'openExternal') window.__openAsks += 1; });`);
  await studio.click('[data-testid=tool-row][data-tool=open_loop]', { timeoutMs: 30000 });
  await executeOpenLoop();
  await declineAndWatch(() => studio.type('[role=dialog] button', ESCAPE));

  // A new result loads the widget again: it may ask once more, and "Cancel" stops it as well.
  await executeOpenLoop();
  await declineAndWatch(() => studio.clickText('Cancel', { within: '[role=dialog]' }));
  await keepScreenshot(studio, home, 'hostile-server-open-external-declined.png');

  await studio.clickText('Resources', { within: '[data-testid=sidebar]' });
  await studio.waitForElement('[data-testid=resources-page]');
  await waitFor(() => pageScript('return document.querySelector("[data-testid=tool-view]") === null'), { what: 'the tools page to go' });
});
