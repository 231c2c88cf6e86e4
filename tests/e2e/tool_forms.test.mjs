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

test('the splash fades once and is gone, without its opacity ever rising', async () => {
  await studio.waitForText('No projects yet', { timeoutMs: 30000 });
  // A fresh window's splash again: the key that skips it goes, and the page loads anew.
  await pageScript('window.__oldDocument = true; sessionStorage.removeItem("zandor_splash_shown"); location.reload();');
  await waitFor(() => pageScript('return document.readyState === "complete" && !window.__oldDocument'), { what: 'the reload' });
  await pageScript(`window.__splashSamples = [];
    const sample = () => {
      const splash = document.querySelector('[data-testid=splash-screen]');
      window.__splashSamples.push(splash ? Number(getComputedStyle(splash).opacity) : null);
      if (window.__splashSamples.length < 5000) requestAnimationFrame(sample);
    };
    sample();`);
  const samples = await waitFor(async () => {
    const seen = await pageScript('return window.__splashSamples');
    if (!seen) throw new Error('the page was loaded again while sampling');
    const first = seen.findIndex((s) => s !== null);
    return first >= 0 && seen.slice(first).includes(null) ? seen.slice(first, seen.indexOf(null, first)) : null;
  }, { timeoutMs: 30000, what: 'the splash to show and go' });
  assert.ok(samples.some((s) => s < 0.5), `the splash never faded: ${samples.join(' ')}`);
  for (let i = 1; i < samples.length; i++) {
    assert.ok(samples[i] <= samples[i - 1] + 0.001, `the opacity rose from ${samples[i - 1]} to ${samples[i]}: ${samples.join(' ')}`);
  }
  assert.equal(await pageScript('return document.querySelectorAll("[data-testid=splash-screen]").length'), 0);
});

test('a string argument typed on two lines is sent on two lines, and icon buttons keep square icons', async () => {
  await studio.clickText('Add Server', { within: 'main' });
  await addReferenceServer(studio);
  await waitForStatus(studio, 'Connected');
  await studio.clickText('Tools', { within: '[data-testid=sidebar]' });
  await studio.waitForText('Tool Configuration');
  await studio.click(await studio.waitForElement('[data-testid=tool-row][data-tool=echo]', { timeoutMs: 30000 }));
  const field = '[data-testid=tool-form] textarea[name=message]';
  await studio.waitForElement(field);
  const oneLine = await pageScript(`return document.querySelector(${JSON.stringify(field)}).getBoundingClientRect().height`);
  // The Enter key between the lines, as the user types them.
  await studio.type(field, 'written by studio\uE007line 2');
  assert.equal(await pageScript(`return document.querySelector(${JSON.stringify(field)}).value`), 'written by studio\nline 2');
  const twoLines = await pageScript(`return document.querySelector(${JSON.stringify(field)}).getBoundingClientRect().height`);
  assert.ok(twoLines > oneLine + 10, `the field did not grow: ${oneLine} px, then ${twoLines} px`);

  await studio.clickText('Execute Tool');
  const json = await waitFor(() => pageScript(`const e = document.querySelector('[data-testid=tool-result-json]'); return e && e.textContent`),
    { timeoutMs: 30000, what: 'the result' });
  assert.equal(JSON.parse(json).content[0].text, 'Echo: written by studio\nline 2');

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
