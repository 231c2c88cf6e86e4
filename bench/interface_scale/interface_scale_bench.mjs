// The interface's cost as a server grows: the overview canvas, the resources page (opening it and
// one keystroke of its search) and a tool form (the scale server's wide_form) in the real window,
// against tests/fixtures/scale_server.mjs at 1x, 10x and 100x of a base size (500 resources and
// prompts, 50 form fields), and a keystroke into the form's last field. Beside them, in the same page and run, the baseline: reading a
// resources/list reply of the same size (JSON.parse of its text), the least any page pays for the
// list. Each figure is from the click to the page free again after its next frame; the longest
// stall and the web process's memory are read too. The table shows each figure's growth against
// 1x beside the count's growth: a cost that grows no faster than the count keeps its ratio at or
// below the count's.
// Then large forms side by side (by default 5,000 plain fields beside 20,000 fields that each take
// an object of nested fields): opening the form, a keystroke into its first and last field, Back to
// the list, and the web process's memory while listed, with the form open, right after Back and
// once settled after Back.
// Then a long tools list (by default 250,000 tools in pages of 5,000) read and read again: the
// canvas's first read after the connect, the tools page opened while it holds the list (which reads
// it again), its refresh, and the tools page opened while the canvas reads the list again, each
// with its time a page, the longest stall and the share of a core the web process worked.
// Run it under a virtual display:
//   xvfb-run -a -s "-screen 0 1920x1080x24" node bench/interface_scale/interface_scale_bench.mjs \
//     --studio build/marrowdesk [--rounds 3] [--factors 1,10,100] [--forms 5000,20000n] [--rereads 250000]
// (`--factors ""`, `--forms ""` or `--rereads ""` leaves that part out; a form size ending in "n"
// has nested fields.)
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { median } from '../support/median.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const support = (name) => import(path.resolve(here, '../../tests/e2e/support', name));
const { Studio, privateHome, waitFor } = await support('webdriver.mjs');
const { addStdioServer, waitForSplashToGo, waitForStatus } = await support('project_shell.mjs');
const { longestStallMs, megabytes, startBeat, timedScript } = await support('page_watch.mjs');
const { webProcessCpuSeconds, webProcessMemory } = await support('web_memory.mjs');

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
const listOption = (name, fallback) => option(name, fallback).split(',').filter((part) => part !== '');
const factors = listOption('factors', '1,10,100').map(Number);
const forms = listOption('forms', '5000,20000n').map((part) => ({ fields: Number.parseInt(part, 10), nested: part.endsWith('n') }));
const rereads = listOption('rereads', '250000').map(Number);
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
const GRAPH_REFRESHED = `if (document.querySelector('[data-testid=canvas-lists-loading]')) return false; ${GRAPH_DRAWN}`;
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

// A studio of its own with one server added and connected, for `measureWith(studio)`.
async function withServer(name, command, measureWith) {
  const home = privateHome();
  const studio = new Studio({ binary, env: home.env });
  try {
    await studio.start();
    // A form laid out field by field may take minutes at 100x.
    await studio.request('POST', `/session/${studio.session}/timeouts`, { script: 30 * 60 * 1000 });
    await studio.waitForText('No projects yet', { timeoutMs: 60000 });
    await waitForSplashToGo(studio);
    await studio.clickText('Add Server', { within: 'main' });
    await addStdioServer(studio, name, command);
    await waitForStatus(studio, 'Connected');
    return await measureWith(studio);
  } finally {
    await studio.stop();
    await home.remove();
  }
}

function measure(factor) {
  const sizes = sizesAt(factor);
  return withServer(`Scale ${factor}x`, commandAt(factor), async (studio) => {
    await waitFor(() => studio.script(GRAPH_DRAWN), { timeoutMs: 600000, intervalMs: 200, what: 'the first graph' });
    await startBeat(studio);
    await longestStallMs(studio);
    const figures = {};
    const stalls = {};
    const step = async (name, act, ready, gone) => {
      figures[name] = await timed(studio, act, ready, gone);
      stalls[name] = await longestStallMs(studio);
    };
    // The graph stays while its lists are read again, with a sign that names them until they answer.
    await step('canvas', `[...document.querySelectorAll('[data-testid=canvas-page] header button')].find((b) => b.getAttribute('aria-label') === 'Refresh').click();`,
      GRAPH_REFRESHED, GRAPH_REFRESHED);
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
  });
}

// The web process's memory once it has not fallen for five readings in a row (or after `ms`),
// read every second: the engine may hold what the page let go for a few seconds before it frees it.
const STEADY_READINGS = 5;
async function settledMemory(studio, ms) {
  let least = webProcessMemory(studio);
  let steady = 0;
  for (let waited = 0; waited < ms && steady < STEADY_READINGS; waited += 1000) {
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const now = webProcessMemory(studio);
    steady = now < least ? 0 : steady + 1;
    least = Math.min(least, now);
  }
  return least;
}

const formCommand = ({ fields, nested }) => `env SCALE_TOOLS=0 SCALE_ENUM=0 SCALE_DESCRIPTION=0 SCALE_RESOURCES=0 SCALE_PROMPTS=0`
  + ` SCALE_PROPERTIES=${fields}${nested ? ' SCALE_NESTED=1' : ''} node ${SERVER}`;
const formName = ({ fields, nested }) => `${fields.toLocaleString('en-US')} ${nested ? 'nested ' : ''}fields`;
const KEYSTROKES = 6;
const SETTLE_MS = 30000;
const FORM_OPEN = `const f = document.querySelector('[data-testid=form-fields]'); return Boolean(f) && f.dataset.mounted === f.dataset.total;`;
const LISTED = `return !document.querySelector('[data-testid=tool-view]') && Boolean(document.querySelector('[data-testid=tool-row][data-tool=wide_form]'));`;

// One form, opened from the list, typed into (first and last field in turn) and left by Back,
// three times in one studio: memory the form kept would add up from one time to the next.
const CYCLES = 3;
function measureForm(form) {
  return withServer(formName(form), formCommand(form), async (studio) => {
    await studio.script(clickNav('Tools'));
    await waitFor(() => studio.script(LISTED), { timeoutMs: 120000, what: 'the tool list' });
    await startBeat(studio);
    const result = { listed: await settledMemory(studio, SETTLE_MS), opens: [], keys: [], keyStall: 0, backs: [], backStall: 0, afterBack: [], settled: [] };
    for (let cycle = 0; cycle < CYCLES; cycle++) {
      await longestStallMs(studio);
      result.opens.push(await timed(studio, `document.querySelector('[data-testid=tool-row][data-tool=wide_form]').click();`, FORM_OPEN));
      if (cycle === 0) result.openMemory = webProcessMemory(studio);
      for (let i = 0; i < KEYSTROKES; i++) {
        const area = `[...document.querySelectorAll('[data-testid=tool-form] textarea')].at(${i % 2 ? -1 : 0})`;
        const text = JSON.stringify(`{"name": "typed ${i}"}`);
        // The focus scrolls the field into view; the key is timed once that has been drawn.
        await studio.call(`${area}.focus(); await new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn)));`);
        await longestStallMs(studio);
        result.keys.push(await timed(studio, `const area = ${area};
          Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(area, ${text});
          area.dispatchEvent(new Event('input', { bubbles: true }));`, `return ${area}.value === ${text};`));
        result.keyStall = Math.max(result.keyStall, await longestStallMs(studio));
      }
      await longestStallMs(studio);
      // Clicked by the page's script, Back leaves the focus in the field typed last (as when the
      // form goes by other means than a click).
      result.backs.push(await timed(studio, `document.querySelector('[data-testid=tool-view] header button[aria-label=Back]').click();`, LISTED));
      result.backStall = Math.max(result.backStall, await longestStallMs(studio));
      result.afterBack.push(webProcessMemory(studio));
      result.settled.push(await settledMemory(studio, SETTLE_MS));
    }
    return result;
  });
}

// A long tools list read, then read again three times: the canvas reads it after the connect, the
// tools page opened with the list held reads it again, so does its refresh, and so does the canvas's
// refresh with the tools page opened half a second after it. Each is timed in the page from its
// start to the list shown whole on the tools page and the page free again.
const REREAD_PAGE = 5000;
const rereadCommand = (tools) => `env SCALE_TOOLS=${tools - 1} SCALE_RESOURCES=0 SCALE_PROMPTS=0 SCALE_PROPERTIES=0 SCALE_ENUM=0`
  + ` SCALE_DESCRIPTION=0 SCALE_PAGE=${REREAD_PAGE} node ${SERVER}`;
// What a read again waits for first to leave: the list with no sign of a refresh.
const NOT_REFRESHING = `return !document.querySelector('[data-testid=tool-list-refreshing]');`;
const toolsListed = (tools) => `return !document.querySelector('[data-testid=tool-list-refreshing]')
  && Boolean(document.querySelector('[data-testid=tool-list] ul[data-rows="${tools}"] [data-testid=tool-row]'));`;
const READ_STEPS = [['first', 'canvas, first read'], ['opened', 'tools page opened'], ['refresh', 'refresh'],
  ['during', 'opened as the canvas reads']];
function measureReread(tools) {
  return withServer(`${tools} tools`, rereadCommand(tools), async (studio) => {
    await startBeat(studio);
    const result = { pages: Math.ceil(tools / REREAD_PAGE) };
    const step = async (name, act, ready, gone) => {
      await longestStallMs(studio);
      const cpu = webProcessCpuSeconds(studio);
      const took = await timed(studio, act, ready, gone);
      result[name] = { took, stall: await longestStallMs(studio), core: (webProcessCpuSeconds(studio) - cpu) / (took / 1000) };
    };
    // The canvas began its read at the connect, a moment before.
    await step('first', '', `return document.body.innerText.includes('This project has ${tools} tools');`);
    await step('opened', clickNav('Tools'), toolsListed(tools), NOT_REFRESHING);
    await step('refresh', `document.querySelector('button[aria-label="Refresh tools"]').click();`, toolsListed(tools), NOT_REFRESHING);
    // The canvas reads the list again, and the tools page is opened while it does.
    await studio.script(`document.querySelector('[data-testid=sidebar] a[href="/"]').click();`);
    await waitFor(() => studio.script(`return Boolean(document.querySelector('[data-testid=canvas-page] header button[aria-label="Refresh"]'))`), { what: 'the canvas' });
    await step('during', `document.querySelector('[data-testid=canvas-page] header button[aria-label="Refresh"]').click();
      setTimeout(() => { ${clickNav('Tools')} }, 500);`, toolsListed(tools), NOT_REFRESHING);
    return result;
  });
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

const MEMORY_KEYS = new Set(['listed', 'openMemory', 'afterBack', 'settled']);
const formResults = forms.map(() => []);
for (let round = 0; round < rounds && forms.length > 0; round++) {
  const order = round % 2 ? [...forms.keys()].reverse() : [...forms.keys()];
  for (const index of order) {
    const result = await measureForm(forms[index]);
    formResults[index].push(result);
    console.error(`round ${round + 1}, ${formName(forms[index])}: ${JSON.stringify(result, (key, value) => (MEMORY_KEYS.has(key) ? [value].flat().map(megabytes) : value))}`);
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

// The growth of each figure with the server's size.
if (summary.length > 0) {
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
}

// The large forms side by side.
if (forms.length > 0) {
  const at = (runs, pick) => median(runs.map(pick));
  const FORM_COLUMNS = [
    ['open', (r) => r.opens[0], 'ms'], ['keystroke', (r) => median(r.keys), 'ms'], ['key stall', (r) => r.keyStall, 'ms'],
    ['Back', (r) => median(r.backs), 'ms'], ['Back stall', (r) => r.backStall, 'ms'],
    ['listed', (r) => r.listed, 'MB'], ['form open', (r) => r.openMemory, 'MB'], ['after Back', (r) => r.afterBack[0], 'MB'],
    ['settled', (r) => r.settled[0], 'MB'], [`settled ${CYCLES}x`, (r) => r.settled.at(-1), 'MB'],
  ];
  console.log(`Large forms, medians of ${rounds} rounds: ms from the act to the page free again and the longest stalls; the web`);
  console.log(`process's MB while listed, with the form open, right after Back, settled after Back, and settled after Back the ${CYCLES}rd time.`);
  console.log(`${'form'.padEnd(24)}${FORM_COLUMNS.map(([name]) => name.padStart(12)).join('')}`);
  forms.forEach((form, index) => {
    const cells = FORM_COLUMNS.map(([, pick, unit]) => {
      const value = at(formResults[index], pick);
      return unit === 'MB' ? String(megabytes(value)) : value.toFixed(0);
    });
    console.log(`${formName(form).padEnd(24)}${cells.map((cell) => cell.padStart(12)).join('')}`);
  });
}

// The long list read and read again.
const rereadResults = rereads.map(() => []);
for (let round = 0; round < rounds && rereads.length > 0; round++) {
  for (const [index, tools] of rereads.entries()) {
    const result = await measureReread(tools);
    rereadResults[index].push(result);
    console.error(`round ${round + 1}, ${tools} tools read again: ${JSON.stringify(result)}`);
  }
}
if (rereads.length > 0) {
  console.log(`A long tools list read and read again, medians of ${rounds} rounds: s in all, ms a page, the longest stall (ms)`);
  console.log("and the web process's processor time meanwhile against the time taken (100% is one core; its threads may take more).");
  console.log(`${'list'.padEnd(24)}${READ_STEPS.map(([, name]) => name.padStart(36)).join('')}`);
  rereads.forEach((tools, index) => {
    const runs = rereadResults[index];
    const cells = READ_STEPS.map(([key]) => {
      const took = median(runs.map((r) => r[key].took));
      const page = took / runs[0].pages;
      const stall = median(runs.map((r) => r[key].stall));
      const core = median(runs.map((r) => r[key].core));
      return `${(took / 1000).toFixed(1)} s, ${page.toFixed(0)} ms/page, ${stall.toFixed(0)} ms, ${(core * 100).toFixed(0)}%`.padStart(36);
    });
    console.log(`${`${tools.toLocaleString('en-US')} tools, ${runs[0].pages} pages`.padEnd(24)}${cells.join('')}`);
  });
}
