// The tool form and its frame in the real window: the splash fades once, icon buttons draw their
// icons square, and a string argument typed on two lines reaches the reference server on two lines.
import assert from 'node:assert/strict';

import { addReferenceServer, waitForStatus } from './support/project_shell.mjs';
import { keepScreenshot, studioForFile, testWithScreenshots, waitFor } from './support/webdriver.mjs';

const { studio, home } = studioForFile();
const test = testWithScreenshots(studio, home, 'tool-forms');
const pageScript = (body, args) => studio.script(body, args);

// The boxes of the icons inside the buttons that match `css`, with their buttons' boxes.
const iconBoxes = (css) => pageScript(`return [...document.querySelectorAll(${JSON.stringify(css)})].map((button) => {
  const icon = button.querySelector('svg').getBoundingClientRect();
  const box = button.getBoundingClientRect();
  return { label: button.getAttribute('aria-label'), icon: [icon.width, icon.height], button: [box.width, box.height] };
});`);

function assertSquareIcons(boxes, size) {
  assert.ok(boxes.length > 0, 'no icon button was found');
  for (const { label, icon, button } of boxes) {
    assert.deepEqual(icon.map(Math.round), [size, size], `the icon of "${label}" is ${icon.join('x')}`);
    assert.equal(Math.round(button[0]), Math.round(button[1]), `the button "${label}" is ${button.join('x')}`);
  }
}

// Follows the splash of a fresh document through its own changes, not through frames (a busy
// machine may draw none while it fades): the animations it runs, its inline opacity, its computed
// opacity at each change, every few milliseconds and when an animation finishes (while no animation
// waits to start), and its removal. The page mounts the splash only after the document has loaded,
// and marks it shown when the fade starts, so the watch may start before the splash is there.
// Answers null while the reload has not come, and "late" when the fade has already started.
const WATCH_SPLASH = `
  if (window.__oldDocument) return null;
  if (sessionStorage.getItem('zandor_splash_shown') !== null) return 'late';
  const find = () => document.querySelector('[data-testid=splash-screen]');
  const first = find();
  if (!first && document.readyState !== 'complete') return null;
  if (first && (first.style.opacity !== '1' || first.getAnimations().length > 0)) return 'late';
  const seen = window.__splash = { there: Boolean(first), fades: [], inline: ['1'], opacities: [], finishedAt: [], added: 0, removed: 0 };
  const known = new Set();
  const look = () => {
    const splash = find();
    if (!splash) return;
    for (const animation of splash.getAnimations()) {
      if (known.has(animation)) continue;
      known.add(animation);
      seen.fades.push(animation.effect.getKeyframes().map((k) => Number(k.opacity)));
      animation.addEventListener('finish', () => {
        const still = find();
        seen.finishedAt.push(still ? Number(getComputedStyle(still).opacity) : null);
      });
    }
    if (splash.style.opacity !== seen.inline.at(-1)) seen.inline.push(splash.style.opacity);
    // An animation that waits to start has shown nothing yet.
    if (!splash.getAnimations().some((a) => a.pending)) seen.opacities.push(Number(getComputedStyle(splash).opacity));
  };
  const isSplash = (n) => n.nodeType === 1 && (n.matches('[data-testid=splash-screen]') || n.querySelector('[data-testid=splash-screen]'));
  new MutationObserver((records) => {
    for (const r of records) {
      seen.added += [...r.addedNodes].filter(isSplash).length;
      seen.removed += [...r.removedNodes].filter(isSplash).length;
    }
    look();
  }).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['style'] });
  setInterval(look, 5);
  look();
  return 'watching';`;

test('the splash fades once and is gone, without its opacity ever rising', async () => {
  await studio.waitForText('No projects yet', { timeoutMs: 30000 });
  // A fresh window's splash again: the key that skips it goes, and the page loads anew, until the
  // watch starts before the fade does.
  const seen = await waitFor(async () => {
    await studio.scriptWithoutAnswer('window.__oldDocument = true; sessionStorage.removeItem("zandor_splash_shown"); location.reload();');
    const watch = await waitFor(() => pageScript(WATCH_SPLASH), { intervalMs: 10, what: 'the reloaded splash' });
    if (watch === 'late') return null;
    return waitFor(() => pageScript('return window.__splash.removed > 0 && !document.querySelector("[data-testid=splash-screen]") && window.__splash'),
      { timeoutMs: 30000, what: 'the splash to go' });
  }, { timeoutMs: 90000, intervalMs: 0, what: 'a splash watched from before its fade' });

  // One fade, from opaque to clear, whose end holds until the splash goes.
  assert.deepEqual(seen.fades, [[1, 0]], JSON.stringify(seen));
  assert.deepEqual(seen.inline, ['1', '0'], `the inline opacity went ${seen.inline.join(' ')}`);
  for (const opacity of seen.finishedAt) assert.ok(opacity === null || opacity < 0.01, `the end of the fade showed ${opacity}`);
  const { opacities } = seen;
  assert.ok(opacities.length > 0);
  for (let i = 1; i < opacities.length; i++) {
    assert.ok(opacities[i] <= opacities[i - 1] + 0.001, `the opacity rose from ${opacities[i - 1]} to ${opacities[i]}: ${opacities.join(' ')}`);
  }
  // Drawn once: there when the watch started, or added once after it.
  assert.deepEqual([seen.added, seen.removed], [seen.there ? 0 : 1, 1]);
  assert.equal(await pageScript('return document.querySelectorAll("[data-testid=splash-screen]").length'), 0);
});

test('a string argument typed on two lines is sent on two lines, and icon buttons keep square icons', async () => {
  await studio.clickText('Add Server', { within: 'main' });
  await addReferenceServer(studio);
  await waitForStatus(studio, 'Connected');
  await studio.clickText('Tools', { within: '[data-testid=sidebar]' });
  await studio.waitForText('Tool Configuration');
  await studio.click('[data-testid=tool-row][data-tool=echo]', { timeoutMs: 30000 });
  const field = '[data-testid=tool-form] textarea[name=message]';
  await studio.waitForElement(field);
  const oneLine = await pageScript(`return document.querySelector(${JSON.stringify(field)}).getBoundingClientRect().height`);
  // Shift+Enter between the lines breaks the line of a one-line field, which then shows that it
  // holds several lines.
  assert.equal(await pageScript(`return document.querySelector(${JSON.stringify(field)}).getAttribute('aria-multiline')`), 'false');
  await studio.type(field, 'written by studio');
  await studio.pressKey('\uE007', '\uE008');
  await studio.type(field, 'line 2');
  assert.equal(await pageScript(`return document.querySelector(${JSON.stringify(field)}).value`), 'written by studio\nline 2');
  assert.equal(await pageScript(`return document.querySelector(${JSON.stringify(field)}).getAttribute('aria-multiline')`), 'true');
  const twoLines = await pageScript(`return document.querySelector(${JSON.stringify(field)}).getBoundingClientRect().height`);
  assert.ok(twoLines > oneLine + 10, `the field did not grow: ${oneLine} px, then ${twoLines} px`);

  await studio.clickText('Execute Tool');
  const json = await waitFor(() => pageScript(`const e = document.querySelector('[data-testid=tool-result-json]'); return e && e.textContent`),
    { timeoutMs: 30000, what: 'the result' });
  assert.equal(JSON.parse(json).content[0].text, 'Echo: written by studio\nline 2');

  // Enter in the one-line field runs the tool with the text as shown: no line break is sent.
  await studio.type(field, 'enter sends?\uE007', { clear: true });
  await waitFor(async () => {
    const now = await pageScript(`const e = document.querySelector('[data-testid=tool-result-json]'); return e && e.textContent`);
    return now && JSON.parse(now).content[0].text === 'Echo: enter sends?';
  }, { timeoutMs: 30000, what: 'the call that Enter ran' });
  assert.equal(await pageScript(`return document.querySelector(${JSON.stringify(field)}).value`), 'enter sends?');

  // Small icon buttons (the back arrow, the result's close and copy) draw 14 px icons in 32 px squares.
  assertSquareIcons(await iconBoxes('[data-testid=tool-view] header button[aria-label=Back], [data-testid=tool-result] button[aria-label]'), 14);
  await keepScreenshot(studio, home, 'tool-forms-two-lines.png');

  // The logs header's buttons, the auto-scroll toggle with its border too, draw 16 px icons.
  await studio.clickText('Logs', { within: '[data-testid=sidebar]' });
  await studio.waitForText('Server logs & MCP traffic');
  await waitFor(() => pageScript('return document.querySelector("[data-testid=tool-view]") === null'), { what: 'the tools page to go' });
  const header = await iconBoxes('button[aria-label="Auto-scroll"], button[aria-label="Copy all logs"], button[aria-label="Download logs"], button[aria-label="Clear all logs"]');
  assert.equal(header.length, 4);
  assertSquareIcons(header, 16);
  await keepScreenshot(studio, home, 'tool-forms-logs-header.png');
});

test('a long one-line value wraps and shows whole in its field', async () => {
  await studio.clickText('Tools', { within: '[data-testid=sidebar]' });
  await studio.waitForText('Tool Configuration');
  await studio.click('[data-testid=tool-row][data-tool=echo]', { timeoutMs: 30000 });
  const field = '[data-testid=tool-form] textarea[name=message]';
  await studio.waitForElement(field);
  const measure = () => pageScript(`const area = document.querySelector(${JSON.stringify(field)});
    return { height: area.getBoundingClientRect().height, scroll: area.scrollHeight, client: area.clientHeight, value: area.value };`);
  const empty = await measure();
  // Long enough to wrap on several lines in a field of the page's whole width.
  const path = `/home/developer/${'a-rather-long-folder-name/'.repeat(24)}settings.json`;
  await studio.type(field, path, { clear: true });
  const filled = await waitFor(async () => {
    const now = await measure();
    return now.value === path ? now : null;
  }, { what: 'the typed path' });
  assert.ok(!filled.value.includes('\n'));
  assert.ok(filled.height > empty.height * 2, `the field did not grow with its wrapped lines: ${empty.height} px, then ${filled.height} px`);
  assert.ok(filled.scroll <= filled.client + 1, `the field scrolls: ${filled.scroll} px of content in ${filled.client} px`);
  await keepScreenshot(studio, home, 'tool-forms-long-value.png');
});

test('the sidebar shows its tooltips whole, above the page, and never scrolls sideways', async () => {
  // Collapsed, every item has its label as a tooltip; the theme toggle is the last one.
  await studio.click('[data-testid=sidebar] button[aria-label="Collapse Sidebar"]');
  const THEME_TOGGLE = `[...document.querySelectorAll('[data-testid=sidebar] nav button')]
    .find((b) => /^(Light|Dark) theme$/.test(b.getAttribute('aria-label') || ''))`;
  await waitFor(() => pageScript(`const toggle = ${THEME_TOGGLE}; if (!toggle) return false; toggle.focus(); return true;`),
    { what: 'the theme toggle' });
  const seen = await waitFor(() => pageScript(`const toggle = ${THEME_TOGGLE};
    const tip = toggle && document.getElementById(toggle.getAttribute('aria-describedby'));
    if (!tip || tip.hidden) return null;
    const box = tip.getBoundingClientRect();
    const sidebar = document.querySelector('[data-testid=sidebar]').getBoundingClientRect();
    const nav = document.querySelector('[data-testid=sidebar] nav');
    return { text: tip.textContent, box: [box.left, box.top, box.right, box.bottom], sidebarRight: sidebar.right,
      window: [innerWidth, innerHeight], navScroll: [nav.scrollWidth, nav.clientWidth] };`), { what: 'the tooltip' });
  assert.match(seen.text, /^(Light|Dark) theme$/);
  const [left, top, right, bottom] = seen.box;
  assert.ok(left >= 0 && top >= 0 && right <= seen.window[0] && bottom <= seen.window[1], `the tooltip leaves the window: ${seen.box}`);
  assert.ok(right > seen.sidebarRight, `the tooltip stays inside the sidebar: ${seen.box}, sidebar to ${seen.sidebarRight}`);
  assert.ok(seen.navScroll[0] <= seen.navScroll[1], `the sidebar scrolls sideways: ${seen.navScroll}`);
  await keepScreenshot(studio, home, 'sidebar-tooltip-collapsed.png');

  // Expanded, the theme toggle's own tooltip sits beside the sidebar's edge, whole.
  await studio.click('[data-testid=sidebar] button[aria-label="Expand Sidebar"]');
  await waitFor(() => pageScript(`const toggle = [...document.querySelectorAll('[data-testid=sidebar] nav button')]
    .find((b) => /^(Light|Dark) theme$/.test(b.innerText.trim()));
    if (!toggle) return false;
    toggle.focus();
    const tip = document.getElementById(toggle.getAttribute('aria-describedby'));
    if (!tip || tip.hidden) return false;
    const box = tip.getBoundingClientRect();
    const nav = document.querySelector('[data-testid=sidebar] nav');
    const pageLeft = document.querySelector('[data-testid=page-area]').getBoundingClientRect().left;
    const sidebarRight = document.querySelector('[data-testid=sidebar]').getBoundingClientRect().right;
    return /^Switch to (light|dark) theme$/.test(tip.textContent) && box.left >= 0 && box.right <= innerWidth && nav.scrollWidth <= nav.clientWidth
      && Math.abs(pageLeft - sidebarRight) < 1;`),
  { what: 'the expanded toggle\'s tooltip, whole' });
  await keepScreenshot(studio, home, 'sidebar-tooltip.png');
});
