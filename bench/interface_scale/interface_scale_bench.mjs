// The interface's cost as a server grows: the overview canvas, the resources page (opening it and
// one keystroke of its search) and a tool form (the scale server's wide_form) in the real window,
// against tests/fixtures/scale_server.mjs at 1x, 10x and 100x of a base size (500 resources and
// prompts, 50 form fields), and a keystroke into the form's last field. Beside them, in the same page and run, the baseline: reading a
// resources/list reply of the same size (JSON.parse of its text), the least any page pays for the
// list. Each figure is from the click to the page free again after its next frame; the longest
// stall and the web process's memory are read too. The table shows each figure's growth against
// 1x beside the count's growth: a cost that grows no faster than the count keeps its ratio at or
// below the count's.
// Run it under a virtual display:
//   xvfb-run -a -s "-screen 0 1920x1080x24" node bench/interface_scale/interface_scale_bench.mjs \
//     --studio build/marrowdesk [--rounds 3] [--factors 1,10,100]
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { median } from '../support/median.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const support = (name) => import(path.resolve(here, '../../tests/e2e/support', name));
const { Studio, privateHome, waitFor } = await support('webdriver.mjs');
const { addStdioServer, waitForSplashToGo, waitForStatus } = await support('project_shell.mjs');
const { longestStallMs, megabytes, startBeat, timedScript } = await support('page_watch.mjs');
const { webProcessMemory } = await support('web_memory.mjs');

function option(name, fallback) {
  const index = process.argv.indexOf(`--${name}`);
  return index > 0 ? process.argv[index + 1] : fallback;
}

const binary = option('studio') && path.resolve(option('studio'));
if (!binary) {
  console.error('usage: interface_scale_bench.mjs --studio <marrowdesk> [--rounds N] [--factors 1,10,100]');
  process.exit(2);
}
const rounds = Number(option('rounds', '3'));
const factors = option('factors', '1,10,100').split(',').map(Number);
const SERVER = path.resolve(here, '../../tests/fixtures/scale_server.mjs');
const BASE = { resources: 500, prompts: 500, properties: 50 };

const sizesAt = (factor) => ({ resources: BASE.resources * factor, prompts: BASE.prompts * factor, properties: BASE.properties * factor });
const commandAt = (factor) => {
  const sizes = sizesAt(factor);
  return `env SCALE_TOOLS=0 SCALE_ENUM=0 SCALE_DESCRIPTION=0 SCALE_RESOURCES=${sizes.resources} SCALE_PROMPTS=${sizes.prompts}`
    + ` SCALE_PROPERTIES=${sizes.properties} node ${SERVER}`;
};

async function timed(studio, act, ready, gone) {
  const answer = await studio.call(timedScript(act, ready, gone));
  if (answer.failed) throw new Error(answer.failed);
  return answer.ok.took;
}

const clickNav = (label) => `[...document.querySelectorAll('[data-testid=sidebar] nav button')].find((b) => b.textContent.trim() === ${JSON.stringify(label)}).click();`;
const GRAPH_DRAWN = `const more = document.querySelector('[data-testid=tools-canvas] .react-flow__node[data-id="more-resource"]');
  return Boolean(more) && getComputedStyle(more).visibility !== 'hidden';`;
const rowsShown = (page, rows, count) => `return Boolean(document.querySelector('[data-testid=${page}] ul[data-rows="${count}"] [data-testid=${rows}]'));`;
// One keystroke into a search field, as the page's own input event.
const typeInto = (label, text) => `const input = document.querySelector('input[aria-label="${label}"]');
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, ${JSON.stringify(text)});
  input.dispatchEvent(new Event('input', { bubbles: true }));`;

// The baseline: the text of a resources/list reply as long as the scale server's, read in the page.
const PARSE_BASELINE = `
  const count = a[0];
  const number = (i) => String(i + 1).padStart(5, '0');
  const resources = Array.from({ length: count }, (_, i) => ({ uri: 'scale://resource/' + number(i), name: 'resource_' + number(i),
    description: 'Resource number ' + (i + 1), mimeType: 'text/plain' }));
  const text = JSON.stringify({ jsonrpc: '2.0', id: 1, result: { resources } });
  // Read ten times: the page's clock counts whole milliseconds.
  const start = performance.now();
  for (let i = 0; i < 10; i++) JSON.parse(text);
  return (performance.now() - start) / 10;`;

async function measure(factor) {
  const sizes = sizesAt(factor);
  const home = privateHome();
  const studio = new Studio({ binary, env: home.env });
  try {
    await studio.start();
    // A form laid out field by field may take minutes at 100x.
    await studio.request('POST', `/session/${studio.session}/timeouts`, { script: 30 * 60 * 1000 });
    await studio.waitForText('No projects yet', { timeoutMs: 60000 });
    await waitForSplashToGo(studio);
    await studio.clickText('Add Server', { within: 'main' });
    await addStdioServer(studio, `Scale ${factor}x`, commandAt(factor));
    await waitForStatus(studio, 'Connected');
    await waitFor(() => studio.script(GRAPH_DRAWN), { timeoutMs: 600000, intervalMs: 200, what: 'the first graph' });
    await startBeat(studio);
    await longestStallMs(studio);
    const figures = {};
    const stalls = {};
    const step = async (name, act, ready, gone) => {
      figures[name] = await timed(studio, act, ready, gone);
      stalls[name] = await longestStallMs(studio);
    };
    await step('canvas', `[...document.querySelectorAll('[data-testid=canvas-page] header button')].find((b) => b.getAttribute('aria-label') === 'Refresh').click();`,
      GRAPH_DRAWN, GRAPH_DRAWN);
    await step('resources', clickNav('Resources'), rowsShown('resources-page', 'resource-row', sizes.resources));
    await step('search', typeInto('Search resources...', '1'), `const list = document.querySelector('[data-testid=resources-page] ul');
      return Boolean(list) && list.dataset.rows !== '${sizes.resources}';`);
    await studio.script(clickNav('Tools'));
    await waitFor(() => studio.script('return Boolean(document.querySelector("[data-testid=tool-row][data-tool=wide_form]"))'), { what: 'the tool list' });
    await longestStallMs(studio);
    await step('form', `document.querySelector('[data-testid=tool-row][data-tool=wide_form]').click();`,
      `return document.querySelectorAll('[data-testid=tool-form] textarea, [data-testid=tool-form] input').length >= ${sizes.properties};`);
    // A keystroke into the form's last field, with every field mounted.
    await step('key', `const area = [...document.querySelectorAll('[data-testid=tool-form] textarea')].at(-1);
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(area, 'typed');
      area.dispatchEvent(new Event('input', { bubbles: true }));`,
    `return [...document.querySelectorAll('[data-testid=tool-form] textarea')].at(-1).value === 'typed';`);
    const baseline = (await studio.call(PARSE_BASELINE, [sizes.resources])).ok;
    return { figures, stalls, baseline, memory: webProcessMemory(studio) };
  } finally {
    await studio.stop();
    await home.remove();
  }
}

const results = new Map(factors.map((f) => [f, []]));
for (let round = 0; round < rounds; round++) {
  // The order alternates, so that no size always runs on a warmer machine.
  const order = round % 2 ? [...factors].reverse() : factors;
  for (const factor of order) {
    const result = await measure(factor);
    results.get(factor).push(result);
    console.error(`round ${round + 1}, ${factor}x: ${JSON.stringify({ ...result, memory: megabytes(result.memory) })}`);
  }
}

const COLUMNS = [['canvas', 'canvas'], ['resources', 'resources page'], ['search', 'search key'], ['form', 'tool form'], ['key', 'form key']];
const summary = factors.map((factor) => {
  const runs = results.get(factor);
  const row = { factor, sizes: sizesAt(factor), baseline: median(runs.map((r) => r.baseline)), memory: median(runs.map((r) => r.memory)) };
  for (const [key] of COLUMNS) {
    row[key] = median(runs.map((r) => r.figures[key]));
    row[`${key}Stall`] = median(runs.map((r) => r.stalls[key]));
  }
  return row;
});

const first = summary[0];
const ms = (value) => value.toFixed(1).padStart(10);
const ratio = (value, base) => `x${(value / base).toFixed(1)}`.padStart(8);
console.log(`Medians of ${rounds} rounds, in ms from the click to the page free again (longest stall in brackets).`);
console.log(`${'size'.padEnd(28)}${COLUMNS.map(([, name]) => name.padStart(22)).join('')}${'baseline parse'.padStart(16)}${'web process MB'.padStart(16)}`);
for (const row of summary) {
  const label = `${row.factor}x (${row.sizes.resources} res, ${row.sizes.properties} fields)`;
  const cells = COLUMNS.map(([key]) => `${ms(row[key])} (${String(Math.round(row[`${key}Stall`])).padStart(6)})`.padStart(22)).join('');
  console.log(`${label.padEnd(28)}${cells}${ms(row.baseline).padStart(16)}${String(megabytes(row.memory)).padStart(16)}`);
}
console.log('The tool form per field (ms): what mounting costs each field at each count.');
for (const row of summary) console.log(`${`${row.factor}x (${row.sizes.properties} fields)`.padEnd(28)}${(row.form / row.sizes.properties).toFixed(2).padStart(10)}`);
console.log('Growth against 1x (the count grows by the size factor):');
for (const row of summary.slice(1)) {
  const cells = COLUMNS.map(([key]) => ratio(row[key], first[key]).padStart(22)).join('');
  console.log(`${`${row.factor}x (count x${row.factor})`.padEnd(28)}${cells}${ratio(row.baseline, first.baseline).padStart(16)}`);
}
