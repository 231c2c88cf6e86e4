// Where the time of a large reply goes, stage by stage, beside the least it can cost: a 20 MB tool
// result, resource read and prompt, a 5 MB error and a 60 MB result from
// tests/fixtures/large_result_server.mjs, in one run. For each case:
//   server       a plain client over pipes: the request written, the whole reply line read
//   backend      the real command table without a window (md_windowless_backend): mcp_send_message
//                to its answer line, the server's time included
//   in the page  the same command invoked from the page of the real studio, to the parsed answer:
//                the backend, the hand-over to the page and its one parse
//   page parse   JSON.parse of the same answer's text in the page
//   shown        the real page: the click to the previews showing their first characters (a long
//                one draws the rest of its head a frame later) and the page free again
//   click        the same click to the previews drawn whole and the page free again
// and the page's longest stall during each of the last two. The baseline is server + page parse.
// For the tool results of 20 MB (numbered lines, and short lines beyond Latin-1), "Copy all" and
// "Save to file" are timed too, with the page's longest stall.
// What the page does between its parsed answer and the drawn preview (stores, the traffic log,
// the result's text, drawing) is read from the page's own measures (`performance.measure`).
// Run it under a virtual display:
//   xvfb-run -a -s "-screen 0 1920x1080x24" node bench/large_reply/large_reply_bench.mjs \
//     --studio build/marrowdesk --backend build/md_windowless_backend [--rounds 3]
import { spawn } from 'node:child_process';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

import { median } from '../support/median.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const support = (name) => import(path.resolve(here, '../../tests/e2e/support', name));
const { Studio, privateHome, waitFor } = await support('webdriver.mjs');
const { addStdioServer, waitForSplashToGo, waitForStatus } = await support('project_shell.mjs');
const { longestStallMs, PREVIEWS_DRAWN, startBeat, timedScript } = await support('page_watch.mjs');
const SERVER = path.resolve(here, '../../tests/fixtures/large_result_server.mjs');
const { LARGE_PROMPT, LARGE_RESOURCE_URI } = await import(SERVER);

function option(name, fallback) {
  const index = process.argv.indexOf(`--${name}`);
  return index > 0 ? process.argv[index + 1] : fallback;
}

const studioBinary = option('studio') && path.resolve(option('studio'));
const backendBinary = option('backend') && path.resolve(option('backend'));
if (!studioBinary || !backendBinary) {
  console.error('usage: large_reply_bench.mjs --studio <marrowdesk> --backend <md_windowless_backend> [--rounds N] [--cases a,b]');
  process.exit(2);
}
const rounds = Number(option('rounds', '3'));
const LARGE_SIZE = 60 * 1024 * 1024;

const CASES = [
  { name: 'tool 20 MB', method: 'tools/call', params: { name: 'large_text', arguments: {} } },
  { name: 'tool 20 MB short lines', method: 'tools/call', params: { name: 'large_lines', arguments: {} } },
  { name: 'resource 20 MB', method: 'resources/read', params: { uri: LARGE_RESOURCE_URI } },
  { name: 'prompt 20 MB', method: 'prompts/get', params: { name: LARGE_PROMPT, arguments: {} } },
  { name: 'error 5 MB', method: 'tools/call', params: { name: 'large_error', arguments: {} } },
  { name: 'tool 60 MB', method: 'tools/call', params: { name: 'large_text', arguments: { size: LARGE_SIZE } } },
];
const chosen = option('cases') ? option('cases').split(',') : null;
const cases = chosen ? CASES.filter((c) => chosen.some((n) => c.name.startsWith(n))) : CASES;

const INITIALIZE = { protocolVersion: '2025-06-18', capabilities: {}, clientInfo: { name: 'bench', version: '1' } };

// Lines of a child's output, one promise per line asked for.
function lineReader(stream) {
  const lines = [];
  const waiting = [];
  createInterface({ input: stream, crlfDelay: Infinity }).on('line', (line) => {
    if (waiting.length) waiting.shift()(line);
    else lines.push(line);
  });
  return () => (lines.length ? Promise.resolve(lines.shift()) : new Promise((resolve) => waiting.push(resolve)));
}

// The server itself, over its pipes, as a plain client would ask it.
async function startPlainClient() {
  const child = spawn('node', [SERVER], { stdio: ['pipe', 'pipe', 'ignore'] });
  const next = lineReader(child.stdout);
  let id = 0;
  const ask = async (method, params) => {
    child.stdin.write(`${JSON.stringify({ jsonrpc: '2.0', id: ++id, method, params })}\n`);
    for (;;) {
      const line = await next();
      if (line.startsWith(`{"result"`) || line.includes(`"id":${id}`)) return line;
    }
  };
  await ask('initialize', INITIALIZE);
  child.stdin.write(`${JSON.stringify({ jsonrpc: '2.0', method: 'notifications/initialized' })}\n`);
  return { ask, stop: () => child.kill() };
}

// The command table without a window, its calls one JSON line each.
async function startBackend() {
  const child = spawn(backendBinary, [], { stdio: ['pipe', 'pipe', 'ignore'] });
  const next = lineReader(child.stdout);
  let id = 0;
  const call = async (command, args) => {
    const own = ++id;
    child.stdin.write(`${JSON.stringify({ id: own, command, args })}\n`);
    for (;;) {
      const line = await next();
      if (line.startsWith(`{"id":${own},`)) return line;
    }
  };
  const connected = JSON.parse(await call('mcp_connect_stdio', { name: 'bench', command: 'node', args: [SERVER] }));
  const connectionId = connected.result;
  let request = 0;
  const send = (method, params) => call('mcp_send_message', { connectionId, method, params, id: `b${++request}` });
  await send('initialize', INITIALIZE);
  return { send, stop: () => child.stdin.end() };
}

const seconds = (start) => Number(process.hrtime.bigint() - start) / 1e6;
async function timedNode(act) {
  const start = process.hrtime.bigint();
  const line = await act();
  return { ms: seconds(start), characters: line.length };
}

// In the page: the command from the page to its parsed answer, then one parse of the answer's text.
const PAGE_INVOKE = `
  const [connectionId, method, params, id] = a;
  const start = performance.now();
  const reply = await window.__MARROWDESK__.invoke('mcp_send_message', { connectionId, method, params, id });
  const answered = performance.now() - start;
  const text = JSON.stringify(reply);
  const parseStart = performance.now();
  JSON.parse(text);
  return { answered, parse: performance.now() - parseStart, characters: text.length };`;

const clickNav = (label) => `[...document.querySelectorAll('[data-testid=sidebar] nav button')].find((b) => b.textContent.trim() === ${JSON.stringify(label)}).click();`;
const SUBMIT = `document.querySelector('[data-testid=tool-form] button[type=submit]').click();`;
const TOOL_PREVIEW = `return Boolean(document.querySelector('[data-testid=tool-result] [data-testid=tool-result-json]')
  && document.querySelector('[data-testid=tool-result] [data-testid=text-preview]'));`;
const TOOL_RESULT_SHOWN = `return Boolean(document.querySelector('[data-testid=tool-result]'));`;

async function openTool(studio, name) {
  if (await studio.script(`return document.querySelector('[data-testid=tool-name]')?.textContent === ${JSON.stringify(name)}`)) return;
  if (await studio.script('return Boolean(document.querySelector("[data-testid=tool-view]"))')) {
    await studio.click('[data-testid=tool-view] header button[aria-label=Back]');
  }
  await studio.script(clickNav('Tools'));
  await waitFor(async () => {
    if (await studio.script('return Boolean(document.querySelector("[data-testid=tool-view]"))')) return true;
    await studio.script(`document.querySelector('[data-testid=tool-row][data-tool=${name}]')?.click()`);
    return false;
  }, { timeoutMs: 30000, what: `the tool ${name} to open` });
}

// The form's size field, as the page's own input event.
const setSize = (studio, size) => studio.script(`const input = document.querySelector('[data-testid=tool-form] input[type=number]');
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, arguments[0]);
  input.dispatchEvent(new Event('input', { bubbles: true }));`, [size ? String(size) : '']);

// Each case's steps in the real page: what to do before (not timed) and the timed act.
const CLICKS = {
  'tool 20 MB': async (studio) => {
    await openTool(studio, 'large_text');
    await setSize(studio, 0);
    return [SUBMIT, TOOL_PREVIEW, TOOL_RESULT_SHOWN];
  },
  'tool 20 MB short lines': async (studio) => {
    await openTool(studio, 'large_lines');
    return [SUBMIT, TOOL_PREVIEW, TOOL_RESULT_SHOWN];
  },
  'tool 60 MB': async (studio) => {
    await openTool(studio, 'large_text');
    await setSize(studio, LARGE_SIZE);
    return [SUBMIT, TOOL_PREVIEW, TOOL_RESULT_SHOWN];
  },
  'error 5 MB': async (studio) => {
    await openTool(studio, 'large_error');
    return [SUBMIT, `return Boolean(document.querySelector('[data-testid=tool-failure-reason]'));`, TOOL_RESULT_SHOWN];
  },
  'resource 20 MB': async (studio) => {
    await studio.script(clickNav('Tools'));
    await studio.waitForElement('[data-testid=tools-page], [data-testid=tool-view]');
    return [clickNav('Resources'), `return Boolean(document.querySelector('[data-testid=resources-page] [data-testid=text-preview]'));`];
  },
  'prompt 20 MB': async (studio) => {
    await studio.script(clickNav('Prompts'));
    await waitFor(async () => {
      if (await studio.script(`return [...document.querySelectorAll('[data-testid=prompt-row] button')].some((b) => b.textContent.includes('Run Prompt'))`)) return true;
      await studio.script(`document.querySelector('[data-testid=prompt-row] button')?.click()`);
      return false;
    }, { timeoutMs: 30000, what: 'the prompt to be chosen' });
    return [`[...document.querySelectorAll('[data-testid=prompt-row] button')].find((b) => b.textContent.includes('Run Prompt')).click();`,
      `return Boolean(document.querySelector('[data-testid=prompt-message] [data-testid=text-preview]'));`,
      `return Boolean(document.querySelector('[data-testid=prompt-detail] [data-testid=text-preview]'));`];
  },
};

// "Copy all" and "Save to file" of the shown result: from the click to the text on the clipboard
// ("Copied!") or the file offered to the web view (the buttons free again), the page's longest
// stall meanwhile, and the clipboard's text checked against the result's size.
const WHOLE_TEXT_CASES = ['tool 20 MB', 'tool 20 MB short lines'];
const NOTICE_BUTTON = (label) => `[...document.querySelectorAll('[data-testid=tool-result] [data-testid=text-preview] button')].find((b) => b.textContent === ${JSON.stringify(label)})`;
async function copyAndSave(studio) {
  const figures = {};
  await longestStallMs(studio);
  const copied = await studio.call(timedScript(`${NOTICE_BUTTON('Copy all')}.click();`, `return Boolean(${NOTICE_BUTTON('Copied!')});`,
    `return Boolean(${NOTICE_BUTTON('Copied!')});`));
  if (copied.failed) throw new Error(copied.failed);
  figures.copy = copied.ok.took;
  figures.copyStall = await longestStallMs(studio);
  const check = await studio.call(`const text = await navigator.clipboard.readText();
    const notice = document.querySelector('[data-testid=tool-result] [data-testid=text-preview]');
    return text.length === Number(notice.dataset.wholeCharacters);`);
  if (!check.ok) throw new Error(`the clipboard does not hold the whole result: ${JSON.stringify(check)}`);
  await longestStallMs(studio);
  const saveFree = `const b = ${NOTICE_BUTTON('Save to file')}; return Boolean(b) && !b.disabled;`;
  const saved = await studio.call(timedScript(`${NOTICE_BUTTON('Save to file')}.click();`, saveFree, saveFree));
  if (saved.failed) throw new Error(saved.failed);
  figures.save = saved.ok.took;
  figures.saveStall = await longestStallMs(studio);
  return figures;
}

async function startStudio() {
  const home = privateHome();
  const studio = new Studio({ binary: studioBinary, env: home.env });
  await studio.start();
  await studio.request('POST', `/session/${studio.session}/timeouts`, { script: 10 * 60 * 1000 });
  await studio.waitForText('No projects yet', { timeoutMs: 60000 });
  await waitForSplashToGo(studio);
  await studio.clickText('Add Server', { within: 'main' });
  await addStdioServer(studio, 'Large results', `node ${SERVER}`);
  await waitForStatus(studio, 'Connected');
  // A connection of its own for the page's direct calls.
  const connected = await studio.invoke('mcp_connect_stdio', { name: 'bench', command: 'node', args: [SERVER] });
  if (connected.failed) throw new Error(connected.failed);
  const connectionId = connected.ok;
  await studio.invoke('mcp_send_message', { connectionId, method: 'initialize', params: INITIALIZE, id: 'p0' });
  await startBeat(studio);
  return { studio, home, connectionId };
}

const results = new Map(cases.map((c) => [c.name, []]));
const plain = await startPlainClient();
const backend = await startBackend();
const { studio, home, connectionId } = await startStudio();
let request = 0;
try {
  for (let round = 0; round < rounds; round++) {
    for (const c of cases) {
      const server = await timedNode(() => plain.ask(c.method, c.params));
      const windowless = await timedNode(() => backend.send(c.method, c.params));
      await longestStallMs(studio);
      const invoked = await studio.call(PAGE_INVOKE, [connectionId, c.method, c.params, `p${++request}`]);
      if (invoked.failed) throw new Error(invoked.failed);
      const invokeStall = await longestStallMs(studio);
      const [act, ready, gone] = await CLICKS[c.name](studio);
      await longestStallMs(studio);
      // Shown once the previews show their first characters; done once they are drawn whole.
      const clicked = await studio.call(timedScript(act, ready, gone, `return ${PREVIEWS_DRAWN};`));
      if (clicked.failed) throw new Error(clicked.failed);
      const clickStall = await longestStallMs(studio);
      const whole = WHOLE_TEXT_CASES.includes(c.name) ? await copyAndSave(studio) : {};
      // The studio prints every server line; the harness keeps what it prints.
      studio.output = '';
      const result = {
        server: server.ms, backend: windowless.ms, invoke: invoked.ok.answered, parse: invoked.ok.parse, invokeStall,
        shown: clicked.ok.shown, click: clicked.ok.took, clickStall, stages: clicked.ok.stages, characters: invoked.ok.characters, ...whole,
      };
      results.get(c.name).push(result);
      console.error(`round ${round + 1}, ${c.name}: ${JSON.stringify(result)}`);
    }
  }
} finally {
  plain.stop();
  backend.stop();
  await studio.stop();
  await home.remove();
}

const ms = (value) => String(Math.round(value)).padStart(9);
const COLUMNS = ['server', 'backend', 'in page', '(stall)', 'page parse', 'shown', 'click', '(stall)', 'baseline', 'shown/base', 'click/base'];
console.log(`Medians of ${rounds} rounds, in ms. Baseline: server + page parse; the click should be within 2x of it.`);
console.log(`${'case'.padEnd(24)}${COLUMNS.map((name) => name.padStart(11)).join('')}`);
const stageNames = new Set();
for (const c of cases) {
  const runs = results.get(c.name);
  const m = (key) => median(runs.map((r) => r[key]));
  const baseline = m('server') + m('parse');
  const cells = [m('server'), m('backend'), m('invoke'), m('invokeStall'), m('parse'), m('shown'), m('click'), m('clickStall'), baseline];
  const ratios = [m('shown'), m('click')].map((v) => `x${(v / baseline).toFixed(2)}`.padStart(11));
  console.log(`${c.name.padEnd(24)}${cells.map((v) => ms(v).padStart(11)).join('')}${ratios.join('')}`);
  for (const r of runs) for (const name of Object.keys(r.stages)) stageNames.add(name);
}
const wholeCases = cases.filter((c) => WHOLE_TEXT_CASES.includes(c.name));
if (wholeCases.length) {
  console.log('"Copy all" and "Save to file" of the shown result (medians, ms; the page\'s longest stall should stay under 500 ms):');
  console.log(`${'case'.padEnd(24)}${['copy all', '(stall)', 'save to file', '(stall)'].map((name) => name.padStart(14)).join('')}`);
  for (const c of wholeCases) {
    const runs = results.get(c.name);
    const cells = ['copy', 'copyStall', 'save', 'saveStall'].map((key) => ms(median(runs.map((r) => r[key]))).padStart(14));
    console.log(`${c.name.padEnd(24)}${cells.join('')}`);
  }
}
if (stageNames.size) {
  console.log('The page\'s own measures during the click (medians, ms):');
  console.log(`${'case'.padEnd(24)}${[...stageNames].map((name) => name.padStart(22)).join('')}`);
  for (const c of cases) {
    const runs = results.get(c.name);
    const cells = [...stageNames].map((name) => ms(median(runs.map((r) => r.stages[name] ?? 0))).padStart(22));
    console.log(`${c.name.padEnd(24)}${cells.join('')}`);
  }
}
