// The tools page in the real window: a call on the reference server, the fixture project's widget
// tools in the sandboxed frame (a composed document, and a page of the widget development server),
// what widget script can reach from its frame, and a tool run as an MCP task.
import assert from 'node:assert/strict';
import { rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { addReferenceServer, copyFixtureProject } from './support/project_shell.mjs';
import { keepScreenshot, studioForFile, waitFor } from './support/webdriver.mjs';

const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';
const CONNECT_MS = 90000;

const { studio, home } = studioForFile();

// Copies of the fixture project in the studio's home, with the probe tools listed: one without
// widgets (its widgets are composed from the MCP resource) and one with its widget server.
function fixtureCopy(name, { widgets }) {
  const folder = path.join(home.root, name);
  copyFixtureProject(folder);
  if (!widgets) rmSync(path.join(folder, 'src/widgets'), { recursive: true });
  writeFileSync(path.join(folder, '.env'), 'FIXTURE_GREETING=hello\nFIXTURE_PROBE_TOOLS=1\n');
  return folder;
}
const COMPOSED_PROJECT = fixtureCopy('probe-composed', { widgets: false });
fixtureCopy('probe-devserver', { widgets: true });

const pageScript = (body, args) => studio.script(body, args);
const sidebarStatus = () => pageScript('const e = document.querySelector("[data-testid=sidebar-status]"); return e && e.textContent');

async function waitConnected() {
  await waitFor(async () => (await sidebarStatus()) === 'Connected', { timeoutMs: CONNECT_MS, what: 'the project to connect' });
}

async function openAddServer() {
  if (await pageScript('return Boolean(document.querySelector("[data-testid=sidebar]"))')) {
    await studio.click('[data-testid=project-switcher-trigger]');
    await studio.clickText('Add New Project');
  } else {
    await studio.clickText('Add Server', { within: 'main' });
  }
}

async function addFrameworkProject(folderName) {
  await openAddServer();
  await studio.clickText('Zandor Project');
  await studio.clickText(folderName, { within: '[role=dialog]' });
  await studio.clickText('Open Project');
  await waitFor(async () => !(await pageScript('return Boolean(document.querySelector("[role=dialog]"))')), { what: 'the dialog to close' });
  await waitConnected();
}

// The sidebar moves within the document: its connections and tabs stay.
async function openToolsPage() {
  await pageScript('window.__sameDocument = true');
  await studio.clickText('Tools', { within: '[data-testid=sidebar]' });
  await studio.waitForText('Tool Configuration');
  assert.equal(await pageScript('return window.__sameDocument === true'), true, 'the tools page loaded a new document');
}

async function chooseTool(name) {
  await studio.click(`[data-testid=tool-row][data-tool="${name}"]`, { timeoutMs: 30000 });
  await waitFor(async () => (await pageScript('const e = document.querySelector("[data-testid=tool-name]"); return e && e.textContent')) === name, { what: `the view of ${name}` });
}

async function execute() {
  await studio.clickText('Execute Tool');
  return waitFor(() => pageScript(`const box = document.querySelector('[data-testid=tool-result]');
    if (!box || box.querySelector('[data-testid=tool-duration]') === null) return null;
    return { failed: box.dataset.failed, json: box.querySelector('[data-testid=tool-result-json]').textContent,
             duration: box.querySelector('[data-testid=tool-duration]').textContent,
             status: box.querySelector('header').textContent };`), { timeoutMs: 30000, what: 'the result box' });
}

async function backToTools() {
  await studio.clickText('← Back to Tools');
  await studio.waitForText('Tool Configuration');
}

const frameInfo = () => pageScript(`const f = document.querySelector('[data-testid=widget-frame]');
  if (!f) return null;
  const box = f.getBoundingClientRect();
  return { src: f.getAttribute('src'), sandbox: f.getAttribute('sandbox'), height: box.height, width: box.width, opacity: getComputedStyle(f).opacity };`);

// The widget frame once it shows; a time-out names what the frame and its pane were like.
async function shownFrame(what) {
  let last;
  try {
    return await waitFor(async () => {
      last = await frameInfo();
      return last && last.opacity === '1' ? last : null;
    }, { timeoutMs: 30000, what });
  } catch (error) {
    const pane = await pageScript('const p = document.querySelector("[data-testid=tool-right-pane]"); return p && p.innerText');
    throw new Error(`${error.message}; frame ${JSON.stringify(last)}; pane ${JSON.stringify(pane)}`);
  }
}

// Runs `read` with the driver inside the widget frame, then returns to the page.
async function insideFrame(read) {
  const frame = await studio.find('[data-testid=widget-frame]');
  await studio.request('POST', `/session/${studio.session}/frame`, { id: { [ELEMENT_KEY]: frame.slice('element:'.length) } });
  try {
    return await read();
  } finally {
    await studio.request('POST', `/session/${studio.session}/frame/parent`, {});
  }
}

test('a tool of the reference server is called from the sidebar\'s tools page', async () => {
  await studio.waitForText('No projects yet', { timeoutMs: 30000 });
  await waitFor(async () => !(await pageScript('return Boolean(document.querySelector("[data-testid=splash-screen]"))')), { what: 'the splash to fade' });
  await openAddServer();
  await addReferenceServer(studio);
  await waitConnected();
  await openToolsPage();
  await chooseTool('echo');
  await studio.type('[data-testid=tool-form] [name=message]', 'hello from the window');
  const result = await execute();
  assert.equal(result.failed, 'false');
  assert.match(result.status, /Status: Success/);
  assert.match(result.duration, /^\d+ms$/);
  assert.equal(JSON.parse(result.json).content[0].text, 'Echo: hello from the window');
  await backToTools();
});

test('a widget tool lists with its widget, is called with an integer and an enum and composes its widget in an opaque frame', async () => {
  await addFrameworkProject('probe-composed');
  await openToolsPage();
  const row = await studio.waitForElement('[data-testid=tool-row][data-tool=probe_widget]', { timeoutMs: 30000 });
  // The badge's text sits in a box that cuts long texts, which the driver's visible text leaves out.
  assert.match(await pageScript('return document.querySelector("[data-testid=tool-row][data-tool=probe_widget]").innerText'), /\bUI\b/);
  // The page collects what the host reports of each widget's tool calls.
  await pageScript(`window.__widgetCalls = [];
    window.addEventListener('widget-tool-call-complete', (e) => window.__widgetCalls.push(e.detail));`);
  await chooseTool('probe_widget');
  await studio.type('[data-testid=tool-form] input[name=times]', '2');
  await pageScript(`const select = document.querySelector('[data-testid=tool-form] select[name=mood]');
    const set = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set;
    set.call(select, 'loud'); select.dispatchEvent(new Event('change', { bubbles: true }));`);
  const result = await execute();
  assert.match(result.duration, /^\d+ms$/);
  assert.deepEqual(JSON.parse(JSON.parse(result.json).content[0].text), { times: 2, mood: 'loud', token: 'probe-session-token' });

  const frame = await shownFrame('the composed widget');
  assert.match(frame.src, /^blob:/);
  assert.equal(frame.sandbox, 'allow-scripts allow-forms');

  // The widget's own call reached the server with the token the tool handed to this project.
  const call = await waitFor(async () => {
    const calls = await pageScript('return window.__widgetCalls');
    return calls.find((c) => c.toolName === 'echo_arguments');
  }, { timeoutMs: 30000, what: 'the widget\'s report' });
  const { report, _meta: meta } = call.result.arguments;
  assert.deepEqual(meta, { jwtToken: 'probe-session-token', token: 'probe-session-token' });
  assert.match(report.localStorage, /^refused: /);
  assert.match(report.parentLocalStorage, /^refused: /);
  assert.equal(report.shellGlobal, 'undefined');
  assert.match(report.parentShellGlobal, /^refused: /);
  assert.equal(report.messageHandler, 'undefined');
  assert.match(report.invoke, /^failed: /);
  assert.equal(report.channel, 'refused: The command channel is only open to the application\'s own top frame');

  // Its content grew to about 900 px and the frame followed.
  await waitFor(async () => (await frameInfo()).height >= 900, { timeoutMs: 15000, what: 'the frame to follow its content' });
  assert.equal(await insideFrame(() => studio.text('#probe-status')), 'reported');
  assert.deepEqual(JSON.parse(await insideFrame(() => studio.text('#probe-output'))), { times: 2, mood: 'loud', token: 'probe-session-token' });
  await keepScreenshot(studio, home, 'tools-composed-widget.png');

  for (const [title, width] of [['Mobile', 320], ['Tablet', 768]]) {
    await studio.click(`[data-testid=preview-controls] button[title=${title}]`);
    await waitFor(async () => Math.round((await frameInfo()).width) === width, { what: `the ${title} preview at ${width} px` });
  }
  await studio.click('[data-testid=preview-controls] button[title=Desktop]');
  await backToTools();
});

test('the greeting widget shows the call\'s output inside the sandbox', async () => {
  await chooseTool('show_greeting');
  await studio.type('[data-testid=tool-form] [name=name]', 'Studio');
  await execute();
  await shownFrame('the greeting widget');
  await waitFor(() => insideFrame(async () => (await studio.text('#greeting')) === 'Hello, Studio!'), { what: 'the greeting' });
  await backToTools();
});

test('"Run as Task" starts the task tool as an MCP task, which runs to its result', async () => {
  await chooseTool('count_slowly');
  await studio.type('[data-testid=tool-form] input[name=count]', '4');
  await studio.click('button[title=\'Run "count_slowly" as Async Task\']');
  await studio.waitForText('Task started — View in Tasks', { timeoutMs: 30000 });
  const stored = JSON.parse(await pageScript('return localStorage.getItem("marrowdesk-tasks")'));
  const [task] = Object.values(stored.state.tasksByProject[COMPOSED_PROJECT]);
  assert.equal(task.toolName, 'count_slowly');
  assert.deepEqual(task.toolArguments, { count: 4 });

  // Follow the task on the project's connection until it ends, then fetch its result.
  const connections = await studio.invoke('mcp_list_connections');
  const connection = connections.ok.find((c) => c.project_path === COMPOSED_PROJECT);
  const send = async (method, params) => (await studio.invoke('mcp_send_message', { connectionId: connection.id, method, params, id: null })).ok;
  const done = await waitFor(async () => {
    const reply = await send('tasks/get', { taskId: task.taskId });
    return reply.result.status === 'completed' ? reply.result : null;
  }, { timeoutMs: 30000, what: 'the task to complete' });
  assert.equal(done.taskId, task.taskId);
  const payload = await send('tasks/result', { taskId: task.taskId });
  assert.equal(payload.result.content[0].text, 'Counted to 4');
  await backToTools();
});

test('a widget of the project\'s widget server loads inside the application\'s secure origin', async () => {
  await addFrameworkProject('probe-devserver');
  await openToolsPage();
  await chooseTool('show_greeting');
  await studio.type('[data-testid=tool-form] [name=name]', 'Server');
  await execute();
  const frame = await shownFrame('the widget server page');
  assert.match(frame.src, /^http:\/\/localhost:\d+\/greeting$/);
  assert.equal(frame.sandbox, 'allow-scripts allow-same-origin allow-forms');
  assert.equal(await pageScript('return window.location.origin'), 'marrowdesk-app://localhost');
  const shown = await waitFor(() => insideFrame(async () => {
    const text = await studio.text('#tool-output');
    return text ? { name: await studio.text('#widget-name'), output: text } : null;
  }), { what: 'the widget server page to receive the output' });
  assert.equal(shown.name, 'greeting');
  assert.deepEqual(JSON.parse(shown.output), { greeting: 'Hello, Server!' });
  await keepScreenshot(studio, home, 'tools-dev-server-widget.png');
});
