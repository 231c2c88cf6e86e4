// The inspector pages in the real window: resources, prompts, health, tasks and logs, against the
// reference server and a copy of the fixture framework project, both connected from the
// add-server dialog.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { addReferenceServer, copyFixtureProject, waitForSplashToGo, waitForStatus } from './support/project_shell.mjs';
import { studioForFile, testWithScreenshots, waitFor } from './support/webdriver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const fixtures = path.resolve(here, '../fixtures');

const { studio, home } = studioForFile();
const BACKSPACE = '\uE003';

// The fixture project copied into the test's home, with its own link to the pinned packages.
const projects = path.join(home.root, 'projects');
const fixtureCopy = path.join(projects, 'fixture-app');
copyFixtureProject(fixtureCopy);

const test = testWithScreenshots(studio, home, 'inspector');

const text = (css) => studio.script('const e = document.querySelector(arguments[0]); return e ? e.textContent : null', [css]);

async function openPage(label) {
  await studio.clickText(label, { within: '[data-testid=sidebar]' });
  await waitFor(async () => (await studio.script('return location.pathname')).startsWith(`/${label.toLowerCase()}`), { what: `the ${label} page` });
}

const waitConnected = () => waitForStatus(studio, 'Connected');

// Sends one request to a stdio server straight through the backend, beside the page.
async function callTool(projectPath, name, args) {
  const { ok: connections } = await studio.invoke('mcp_list_connections');
  const connection = connections.find((c) => c.project_path === projectPath);
  assert.ok(connection, `no connection for ${projectPath}`);
  const answer = await studio.invoke('mcp_send_message', { connectionId: connection.id, method: 'tools/call', params: { name, arguments: args }, id: null });
  assert.ok(answer.ok && answer.ok.result, `tools/call ${name} failed: ${JSON.stringify(answer)}`);
  return answer.ok.result;
}

// The clipboard as the page last wrote it.
async function clipboardText() {
  const answer = await studio.call('return await navigator.clipboard.readText();');
  assert.ok(!answer.failed, answer.failed);
  return answer.ok;
}

// Runs `body` inside the first frame of the page, then comes back to the top document.
async function insideFrame(css, body) {
  const id = await studio.elementIdOf(css);
  await studio.request('POST', `/session/${studio.session}/frame`, { id: { 'element-6066-11e4-a52e-4f735466cecf': id } });
  try {
    return await body();
  } finally {
    await studio.request('POST', `/session/${studio.session}/frame`, { id: null });
  }
}

test('the reference server connects through "Other Project"', async () => {
  await studio.waitForText('No projects yet');
  await waitForSplashToGo(studio);
  await studio.clickText('Add Server', { within: 'main' });
  await addReferenceServer(studio);
  await studio.waitForElement('[data-testid=sidebar]');
  await waitConnected();
});

test('a text resource of the reference server is read and shown', async () => {
  await openPage('Resources');
  await studio.clickText('architecture.md', { within: '[data-testid=resources-page]' });
  await waitFor(async () => (await text('[data-testid=resource-content] code'))?.length > 100, { what: 'the document' });
  assert.match(await text('[data-testid=resource-detail] header'), /demo:\/\/resource\/static\/document\/architecture\.md/);
});

test('a prompt with arguments runs and its copy has the "[role]" form', async () => {
  await openPage('Prompts');
  await studio.clickText('Arguments Prompt');
  const run = await studio.waitForText('Run Prompt');
  assert.equal(await studio.property(run, 'disabled'), true);
  await studio.type('input[placeholder="Name of the city"]', 'Portland');
  assert.equal(await studio.property(run, 'disabled'), false);
  await studio.click(run);
  await studio.waitForText("What's weather in Portland?");
  await studio.clickText('Copy', { within: '[data-testid=prompt-detail]' });
  await studio.waitForText('Copied!');
  assert.equal(await clipboardText(), "[user]\nWhat's weather in Portland?");
});

test('the fixture framework project connects through "Zandor Project"', async () => {
  await studio.click('[data-testid=project-switcher-trigger]');
  await studio.clickText('Add New Project');
  await studio.clickText('Zandor Project');
  await studio.clickText('projects', { within: '[role=dialog]' });
  await studio.clickText('fixture-app', { within: '[role=dialog]' });
  await studio.clickText('Open Project');
  await waitFor(async () => (await text('[data-testid=project-switcher-trigger]'))?.includes('fixture-app'), { timeoutMs: 30000, what: 'the new tab' });
  await waitConnected();
});

test('the health page shows the fixture\'s checks', async () => {
  await openPage('Health');
  await studio.waitForText('1 health check configured', { timeoutMs: 30000 });
  assert.match(await text('[data-testid=health-summary]'), /^Healthy/);
  const card = await text('[data-testid=health-check]');
  assert.match(card, /^Serverup/);
  assert.match(card, /Fixture server is running/);
  assert.match(card, /Pid:\s*\d+/);
});

test('a blob resource, a filled template and a widget example of the fixture', async () => {
  await openPage('Resources');
  await studio.clickText('pixel.png', { within: '[data-testid=resources-page]', exact: false });
  await waitFor(async () => (await text('[data-testid=resource-content] code'))?.startsWith('[Binary Data (Base64)]\n\niVBOR'), { what: 'the blob' });

  await studio.clickText('Notes page', { exact: false });
  await studio.type('input[placeholder="set topic..."]', 'widgets');
  const fetchButton = await studio.findByText('Fetch Resource');
  assert.equal(await studio.property(fetchButton, 'disabled'), true);
  await studio.type('input[placeholder="set page..."]', '2');
  await studio.click(fetchButton);
  await waitFor(async () => (await text('[data-testid=resource-content] code')) === 'Notes on widgets, page 2', { what: 'the filled template' });

  // The widget example comes from the project's widget server, which may still be starting.
  const port = await studio.script('return localStorage.getItem("zandor_widgets_port")');
  await waitFor(async () => (await fetch(`http://127.0.0.1:${port}/greeting`)).ok, { timeoutMs: 60000, what: 'the widget server' });
  await studio.clickText('Greeting widget', { exact: false });
  await studio.clickText('Studio', { within: '[data-testid=widget-preview]' });
  const frame = await studio.waitForElement('[data-testid=widget-preview] iframe', { timeoutMs: 60000 });
  await insideFrame(frame, () => waitFor(async () => (await studio.script('return document.body && document.body.innerText'))?.includes('Hello, Studio!'), {
    timeoutMs: 60000, what: 'the widget to show the example',
  }));
});

// Replaces the logs search by keystrokes, which the page's field follows (a driver's clear does not
// reach it).
async function searchLogs(wanted) {
  const field = 'input[aria-label="Search logs..."]';
  const held = await studio.property(field, 'value');
  const keys = BACKSPACE.repeat(held.length) + wanted;
  if (keys) await studio.type(field, keys);
}

// Starts count_slowly as a task from the tools page, with `hold` set or not, and opens the tasks page.
async function runCountAsTask({ hold }) {
  await openPage('Tools');
  await studio.click('[data-testid=tool-row][data-tool=count_slowly]');
  await studio.type('input[name=count]', '3');
  if (hold) await studio.click('input[name=hold]');
  await studio.click('button[title=\'Run "count_slowly" as Async Task\']');
  await studio.waitForElement('[data-testid=task-started]');
  await studio.clickText('View in Tasks', { within: '[data-testid=task-started]' });
  await waitFor(async () => (await studio.script('return location.pathname')).startsWith('/tasks'), { what: 'the tasks page' });
}

test('a task is followed to completion and another is cancelled', async () => {
  await runCountAsTask({ hold: false });
  await waitFor(async () => (await text('[data-testid=task-result]')) === 'Counted to 3', { timeoutMs: 30000, what: 'the result' });
  assert.match(await text('[data-testid=task-detail] header'), /^count_slowlyfixture-app.*Completed.*ID: task-/);

  await runCountAsTask({ hold: true });
  await waitFor(async () => (await text('[data-testid=task-detail] [data-testid=task-status]')) === 'Working', { what: 'the held task to be shown' });
  await studio.click('[data-testid=task-detail] button[title="Cancel task"]');
  await studio.waitForText('Cancelled by request', { within: '[data-testid=task-detail]' });
  assert.equal(await text('[data-testid=task-detail] [data-testid=task-status]'), 'Cancelled');
  assert.deepEqual(await studio.script('return [...document.querySelectorAll("[data-testid=task-row] [data-testid=task-status]")].map((e) => e.textContent)'),
    ['Cancelled', 'Completed']);
});

test('after 1500 lines and 5 more the logs page shows the new ones; "Clear all logs" empties both lists', async () => {
  await openPage('Logs');
  await callTool(fixtureCopy, 'write_log_lines', { count: 1500, prefix: 'bulk' });
  await searchLogs('bulk 1500');
  await studio.waitForText('bulk 1500', { within: '[data-testid=log-list]' });
  await callTool(fixtureCopy, 'write_log_lines', { count: 5, prefix: 'fresh' });
  await searchLogs('fresh');
  await waitFor(async () => (await studio.findAll('[data-testid=log-row]')).length === 5, { what: 'the five new lines' });
  assert.deepEqual(await studio.script('return [...document.querySelectorAll("[data-testid=log-text]")].map((e) => e.textContent)'),
    ['fresh 1', 'fresh 2', 'fresh 3', 'fresh 4', 'fresh 5']);

  await searchLogs('');
  await studio.click('button[aria-label="Clear all logs"]');
  await studio.waitForText('No logs yet');
  assert.match(await text('[data-testid=log-counts]'), /^Server: 0Traffic: 0Showing: 0/);
  await callTool(fixtureCopy, 'write_log_lines', { count: 1, prefix: 'after' });
  await studio.waitForText('after 1', { within: '[data-testid=log-list]' });
  assert.match(await text('[data-testid=log-counts]'), /^Server: 1Traffic: 0Showing: 1/);
});

test('"Download logs" leaves the file in the downloads folder and says where', async () => {
  await studio.click('button[aria-label="Download logs"]');
  const downloads = path.join(home.root, 'Downloads');
  const name = await waitFor(() => {
    try {
      // The web view writes the time's colons as "_", which every file system takes.
      return readdirSync(downloads).find((file) => /^studio-logs-\d{4}-\d\d-\d\dT\d\d_\d\d_\d\d\.json$/.test(file));
    } catch {
      return undefined;
    }
  }, { what: 'the downloaded file' });
  const saved = await waitFor(() => {
    try {
      return JSON.parse(readFileSync(path.join(downloads, name), 'utf8'));
    } catch {
      return undefined;
    }
  }, { what: 'the whole file' });
  assert.equal(saved.length, 1);
  assert.equal(saved[0].message, 'after 1');
  await studio.waitForText(`Saved to ${path.join(downloads, name)}`, { within: '[data-testid=download-notice]' });
});
