// The reference server's pages in a narrow window: the overview canvas fits its pane again after
// the window is resized (at 1024x700 and back at 1400x900 no node is cut and none lies under the
// zoom controls), and a Markdown resource's long lines wrap within the view at 1024x700.
import assert from 'node:assert/strict';

import { addReferenceServer, waitForSplashToGo, waitForStatus } from './support/project_shell.mjs';
import { keepScreenshot, studioForFile, testWithScreenshots, waitFor } from './support/webdriver.mjs';

const { studio, home } = studioForFile();
const test = testWithScreenshots(studio, home, 'narrow-window');

// The boxes of the graph's nodes, of its pane and of its zoom controls, in window pixels.
const BOXES = `
  const box = (el) => { const r = el.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; };
  const canvas = document.querySelector('[data-testid=tools-canvas]');
  if (!canvas) return null;
  return {
    nodes: [...canvas.querySelectorAll('.react-flow__node')].map((el) => ({ id: el.dataset.id, ...box(el) })),
    pane: box(canvas.querySelector('[data-testid=canvas-graph]')),
    controls: box(canvas.querySelector('.react-flow__controls')),
  };`;

const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

// The nodes that lie outside the pane or under the zoom controls.
function misplaced(boxes) {
  const cut = boxes.nodes.filter((n) => n.left < boxes.pane.left || n.top < boxes.pane.top || n.right > boxes.pane.right || n.bottom > boxes.pane.bottom);
  return [...cut.map((n) => `${n.id} cut`), ...boxes.nodes.filter((n) => overlaps(n, boxes.controls)).map((n) => `${n.id} under the controls`)];
}

// Waits until the graph has settled (the same boxes twice) with every node inside the pane and
// clear of the zoom controls; a graph that is not fitted again stays cut until the deadline.
async function waitForFitted(size) {
  let previous = '';
  let last = [];
  await waitFor(async () => {
    const boxes = await studio.script(BOXES);
    const now = JSON.stringify(boxes);
    const settled = boxes && boxes.nodes.length === 25 && now === previous;
    previous = now;
    last = boxes ? misplaced(boxes) : ['no graph'];
    return settled && last.length === 0;
  }, { timeoutMs: 60000, intervalMs: 250, what: `the graph fitted at ${size}` }).catch((error) => {
    throw new Error(`${error.message}; misplaced: ${last.join(', ')}`);
  });
}

const resizeWindow = (width, height) => studio.request('POST', `/session/${studio.session}/window/rect`, { width, height });

test('the canvas fits again after the window is resized, with no node cut or under the zoom controls', async () => {
  await studio.waitForText('No projects yet', { timeoutMs: 30000 });
  await waitForSplashToGo(studio);
  await studio.clickText('Add Server', { within: 'main' });
  await addReferenceServer(studio);
  await waitForStatus(studio, 'Connected');
  await waitForFitted('the start size');

  for (const [width, height] of [[1024, 700], [1400, 900], [1024, 700]]) {
    await resizeWindow(width, height);
    await waitFor(async () => {
      const rect = await studio.windowRect();
      return rect.width === width && rect.height === height;
    }, { what: `the window at ${width}x${height}` });
    await waitForFitted(`${width}x${height}`);
  }
  await keepScreenshot(studio, home, 'narrow-window-canvas.png');
});

test('a Markdown resource\'s long lines wrap within the view at 1024x700', async () => {
  await studio.clickText('Resources', { within: '[data-testid=sidebar]' });
  await studio.clickText('architecture.md', { within: '[data-testid=resources-page]' });
  const layout = await waitFor(() => studio.script(`const content = document.querySelector('[data-testid=resource-content][data-wrapped]');
    if (!content || content.textContent.length < 100) return null;
    const view = content.closest('.overflow-auto');
    const lines = [...content.querySelectorAll('code > span')];
    const rowHeight = parseFloat(getComputedStyle(lines[0]).lineHeight);
    return { overflow: view.scrollWidth - view.clientWidth, wrapped: lines.filter((line) => line.getBoundingClientRect().height > rowHeight * 1.5).length,
      right: Math.max(...lines.map((line) => line.getBoundingClientRect().right)), viewRight: view.getBoundingClientRect().right };`),
  { what: 'the Markdown resource' });
  assert.ok(layout.overflow <= 0, `the view scrolls sideways by ${layout.overflow} px`);
  assert.ok(layout.right <= layout.viewRight, `a line ends at ${layout.right}, past the view's edge at ${layout.viewRight}`);
  assert.ok(layout.wrapped > 0, 'no line wrapped');
  await keepScreenshot(studio, home, 'narrow-window-markdown.png');
});
