// Steps through the studio's shell that several window tests take: the sidebar's lines, the
// "Select Project" dialog and its tabs, the add-server dialog's stdio and HTTP forms, and the bearer
// fixture.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { cpSync, mkdirSync, symlinkSync } from 'node:fs';
import path from 'node:path';
import { after } from 'node:test';
import { fileURLToPath } from 'node:url';

import { waitFor } from './webdriver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const FIXTURES = path.resolve(here, '../../fixtures');

// A copy of the fixture framework project at `folder`, linked to the pinned packages; answers `folder`.
export function copyFixtureProject(folder) {
  mkdirSync(path.dirname(folder), { recursive: true });
  cpSync(path.join(FIXTURES, 'framework_project'), folder, { recursive: true, filter: (source) => path.basename(source) !== 'node_modules' });
  symlinkSync(path.join(FIXTURES, 'npm/node_modules'), path.join(folder, 'node_modules'));
  return folder;
}

export const REFERENCE_SERVER = path.resolve(here, '../../fixtures/npm/node_modules/@modelcontextprotocol/server-everything/dist/index.js');

export const sidebarText = (studio, id) =>
  studio.script(`const e = document.querySelector('[data-testid=${id}]'); return e && e.textContent`);

export const waitForStatus = (studio, status, { timeoutMs = 90000 } = {}) =>
  waitFor(async () => (await sidebarText(studio, 'sidebar-status')) === status, { timeoutMs, what: `the status "${status}"` });

// The once-per-window splash lies over the start screen at first: clicks wait until it has gone
// (it notes that in the session storage, which a reload keeps).
export const waitForSplashToGo = (studio) =>
  waitFor(() => studio.script(`return sessionStorage.getItem("zandor_splash_shown") === "true"
    && !document.querySelector("[data-testid=splash-screen]")`), { what: 'the splash to go' });

const SWITCHER_OPEN = `return [...document.querySelectorAll('[role=dialog]')].some((d) => d.textContent.includes('Select Project'))`;

// Opens the "Select Project" dialog; one still open (a check that failed while it was open) is
// taken as it is, since it covers its own trigger.
export async function openSwitcher(studio) {
  if (!(await studio.script(SWITCHER_OPEN))) await studio.click('[data-testid=project-switcher-trigger]');
  await studio.waitForText('Select Project');
}

// Closes the open dialog by its Close button, clicked again while the dialog stays open.
export async function closeDialog(studio) {
  await waitFor(async () => {
    const [button] = await studio.findAll('[role=dialog] button[aria-label=Close]');
    if (!button) return !(await studio.script('return Boolean(document.querySelector("[role=dialog]"))'));
    await studio.click(button).catch(() => {});
    return false;
  }, { intervalMs: 500, what: 'the dialog to close' });
}

// The tabs behind the rows of the open "Select Project" dialog, read from the rows' React props.
const ROW_TABS = `
  return [...document.querySelectorAll('[data-testid=project-row]')].map((row) => {
    const key = Object.keys(row).find((k) => k.startsWith('__reactFiber$'));
    for (let fiber = row[key]; fiber; fiber = fiber.return) {
      if (fiber.memoizedProps && fiber.memoizedProps.tab) return fiber.memoizedProps.tab;
    }
    return null;
  });`;

export const rowTabs = (studio) => studio.script(ROW_TABS);

// The open tabs (project, connection and auth), through the "Select Project" dialog.
export async function switcherTabs(studio) {
  await openSwitcher(studio);
  const tabs = await rowTabs(studio);
  await closeDialog(studio);
  return tabs;
}

// Opens the add-server dialog, from the start screen or the switcher, at its "Other Project" tab.
export async function openOtherProjectForm(studio) {
  if (await studio.script('return !document.querySelector("[data-testid=sidebar]")')) {
    await studio.waitForText('No projects yet');
    await waitForSplashToGo(studio);
    await studio.clickText('Add Server', { within: 'main' });
  } else {
    await studio.click('[data-testid=project-switcher-trigger]');
    await studio.clickText('Add New Project');
  }
  await studio.clickText('Other Project');
}

// Chooses HTTP in the "Other Project" form. A native select's list is not part of the page; its
// value is chosen as the page would.
export const chooseHttpTransport = (studio) => studio.script(`const select = document.querySelector('#add-server-transport');
  Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(select, 'http');
  select.dispatchEvent(new Event('change', { bubbles: true }));`);

// Fills the open add-server dialog's "Other Project" tab with a stdio server of `name` started by
// `command`, and adds it.
export async function addStdioServer(studio, name, command) {
  await studio.clickText('Other Project');
  await studio.type('input[placeholder="e.g. My Custom Server"]', name);
  await studio.type('input[placeholder="uvx mcp-server-name"]', command);
  await studio.click('form button[type=submit]');
}

// The reference server over stdio, named "Everything".
export const addReferenceServer = (studio) => addStdioServer(studio, 'Everything', `node ${REFERENCE_SERVER}`);

// Opens the "Other Project" form and fills in an HTTP server named `name` at `url`, not added yet.
export async function fillHttpServerForm(studio, name, url) {
  await openOtherProjectForm(studio);
  await studio.type('input[placeholder="e.g. My Custom Server"]', name);
  await chooseHttpTransport(studio);
  await studio.type('input[placeholder="http://localhost:3000/mcp"]', url);
}

// Adds an HTTP server named `name` at `url` through the switcher's "Other Project" form.
export async function addHttpServer(studio, name, url) {
  await fillHttpServerForm(studio, name, url);
  await studio.click('[role=dialog] form button[type=submit]');
  await studio.waitForElement('[data-testid=sidebar]');
}

// Fills the add-server dialog's "Other Project" tab for an HTTP server with a bearer token and
// adds it.
export async function addHttpServerWithToken(studio, { name, url, token }) {
  await studio.clickText('Other Project');
  await studio.type('input[placeholder="e.g. My Custom Server"]', name);
  await studio.click('#add-server-transport option[value=http]');
  await studio.type('input[placeholder="http://localhost:3000/mcp"]', url);
  await studio.clickText('Authentication', { within: 'form' });
  await studio.clickText('Bearer Token', { within: '[role=radiogroup]' });
  await studio.type('input[placeholder="Enter bearer token..."]', token);
  await studio.click('form button[type=submit]');
}

// A loopback fixture server (`script` below tests/fixtures) running until the test file ends; the
// address it prints first is returned.
export async function startFixtureServer(script, args = []) {
  const server = spawn(process.execPath, [path.resolve(here, '../../fixtures', script), ...args], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const [line] = await once(server.stdout, 'data');
  after(async () => {
    if (server.exitCode === null) {
      server.kill('SIGTERM');
      await once(server, 'exit');
    }
  });
  return JSON.parse(line.toString().split('\n')[0]).url;
}

// The bearer-checking HTTP MCP fixture for `token`.
export const startBearerServer = (token) => startFixtureServer('http_bearer/server.mjs', ['--token', token]);
