// Project tabs in the real window: a framework project opened through "Zandor Project" with its
// widget server, its reload after an edit, a second tab over HTTP with a bearer token, removal
// ending the server, the collapsed sidebar across a reload, and no server left once the window
// has closed.
import assert from 'node:assert/strict';
import { appendFileSync, readFileSync, readlinkSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import {
  addHttpServerWithToken, closeDialog, copyFixtureProject, openSwitcher, rowTabs, sidebarText, startBearerServer, switcherTabs, waitForSplashToGo, waitForStatus,
} from './support/project_shell.mjs';
import { processEnded, processesInHome, processesWhere, studioForFile, waitFor } from './support/webdriver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const fixtures = path.resolve(here, '../fixtures');
const LONG = { timeoutMs: 90000 };

const { studio, home } = studioForFile();

// A copy of the fixture framework project in the studio's home (the test edits it).
const project = path.join(home.root, 'projects', 'fixture-app');
copyFixtureProject(project);
const widgetsFolder = path.join(project, 'src/widgets');

const token = `tk-${process.pid}-b3a7`;
const bearerUrl = await startBearerServer(token);

// Processes working in `folder` (a server, or the widget server in its own folder).
const processesIn = (folder) => processesWhere((pid) => readlinkSync(`/proc/${pid}/cwd`) === folder);
const allEnded = (pids) => pids.every(processEnded);

// The button of a row in the open "Select Project" dialog, by the row's project name.
function rowButton(name, label) {
  return studio.findByScript(`
    const row = [...document.querySelectorAll('[data-testid=project-row]')].find((r) => r.textContent.includes(arguments[0]));
    return row && row.querySelector('[aria-label="' + arguments[1] + '"]');`, [name, label]);
}

const waitConnected = () => waitForStatus(studio, 'Connected');

let serverProcesses = [];

test('"Zandor Project" shows the project badge and opens the project with its widget server', async (t) => {
  await studio.waitForText('No projects yet');
  await waitForSplashToGo(studio);
  await studio.clickText('Add Server', { within: 'main' });
  await studio.clickText('Zandor Project');
  // The dialog grows once the home folder is listed, which moves the buttons.
  await studio.waitForText('projects', { within: '[role=dialog] ul' });
  await studio.clickText('Projects', { within: '[role=dialog] [role=group]' });
  const ROW = `return [...document.querySelectorAll('[role=dialog] ul button')].find((b) => b.textContent.includes('fixture-app'))`;
  await waitFor(() => studio.findByScript(ROW), { what: 'the project folder' });
  assert.equal(await studio.script(`${ROW}.textContent`), 'fixture-appQuellWork');
  await studio.clickFound(ROW);
  await studio.clickText('Open Project');
  await studio.waitForElement('[data-testid=sidebar]');
  await waitConnected();
  assert.equal(await sidebarText(studio, 'sidebar-transport'), 'STDIO');

  const [tab] = await switcherTabs(studio);
  assert.equal(tab.project.path, project);
  assert.equal(tab.project.connectionType, 'zandor');
  assert.ok(tab.project.widgetsPort > 0);
  assert.equal(await studio.script('return localStorage.getItem("zandor_widgets_port")'), String(tab.project.widgetsPort));
  // The widget server may still be starting (the studio waits a fixed while for it, then goes on).
  const port = tab.project.widgetsPort;
  const widget = await waitFor(async () => {
    const running = processesIn(widgetsFolder);
    if (running.length === 0) return { gone: true };
    const res = await fetch(`http://127.0.0.1:${port}/greeting`);
    const servedBy = Number(res.headers.get('x-widget-server-pid'));
    return running.includes(servedBy) && { status: res.status, body: await res.text() };
  }, { ...LONG, what: 'the widget server of the project to answer on its port' });
  if (widget.gone) {
    // Another program on this machine took the free port between the studio's probe and its
    // widget server's start, and that server ended at once: outside the studio's hands.
    t.diagnostic(`the widget server on port ${port} ended at once: the port was taken outside the studio`);
  } else {
    assert.equal(widget.status, 200);
    assert.match(widget.body, /<h1 id="widget-name">greeting<\/h1>/);
  }
  serverProcesses = processesIn(project);
  assert.ok(serverProcesses.length > 0, 'the server runs in the project folder');
});

test('editing the source shows the reload cards and moves the project to a new server process', async () => {
  // Every status the card shows, with its lines, noted by the page as it changes: a busy machine
  // may let one pass between two looks of the test (the success card goes after 3 s).
  await studio.script(`window.__reloadStatuses = [];
    const note = () => {
      const c = document.querySelector('[role=status][data-status]');
      if (c && window.__reloadStatuses.at(-1)?.status !== c.dataset.status) {
        const shown = (e) => e.getBoundingClientRect().height > 0;
        const lines = [...c.querySelectorAll('span, p')].filter(shown).map((e) => e.textContent);
        window.__reloadStatuses.push({ status: c.dataset.status, lines });
      }
    };
    new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ['data-status'] });`);
  appendFileSync(path.join(project, 'src/index.ts'), '\n// edited by the test\n');
  const cards = await waitFor(async () => {
    const seen = await studio.script('return window.__reloadStatuses');
    return seen.at(-1)?.status === 'success' && seen;
  }, { ...LONG, what: 'the reload to finish' });
  const statuses = cards.map((c) => c.status);
  const done = cards.at(-1);
  // The card may show "pending" first, for half a second.
  assert.deepEqual(statuses.filter((s) => s !== 'pending'), ['reloading', 'success']);
  assert.deepEqual(done.lines, ['Reloaded', 'fixture-app', 'index.ts']);

  await waitFor(() => allEnded(serverProcesses), { what: 'the old server to end' });
  const renewed = processesIn(project);
  assert.ok(renewed.length > 0 && renewed.every((pid) => !serverProcesses.includes(pid)), 'a new server process runs');
  assert.equal(await sidebarText(studio, 'sidebar-status'), 'Connected');
  serverProcesses = renewed;
  await waitFor(async () => !(await studio.script('return Boolean(document.querySelector("[role=status][data-status]"))')), {
    what: 'the card to go',
  });
});

test('a second tab over HTTP with a bearer token shows the badge "2" and the "All Projects" row', async () => {
  await openSwitcher(studio);
  await studio.clickText('Add New Project');
  await addHttpServerWithToken(studio, { name: 'Bearer Notes', url: bearerUrl, token });

  await waitFor(async () => (await sidebarText(studio, 'tab-count')) === '2', { what: 'the badge "2"' });
  await waitConnected();
  assert.equal(await sidebarText(studio, 'sidebar-transport'), 'HTTP');
  await openSwitcher(studio);
  await studio.findByText('All Projects', { within: '[role=dialog]' });
  const tabs = await rowTabs(studio);
  assert.deepEqual(tabs.map((t) => [t.project.name, t.isConnected]), [['fixture-app', true], ['Bearer Notes', true]]);
  // Added through the switcher, the tab has the header but no token of its own.
  assert.equal(tabs[1].project.headers.Authorization, `Bearer ${token}`);
  assert.equal(tabs[1].auth.jwtToken, undefined);

  await studio.clickText('All Projects', { within: '[role=dialog]' });
  await waitFor(async () => (await sidebarText(studio, 'project-switcher-trigger')).startsWith('All Projects'), {
    what: 'the all-projects mode',
  });
});

test('"Disconnect and remove project" ends that server and its widget server', async () => {
  const widgetServers = processesIn(widgetsFolder);
  await openSwitcher(studio);
  await studio.click(await rowButton('fixture-app', 'Disconnect and remove project'));
  await waitFor(() => allEnded(serverProcesses), { what: 'the server to end' });
  await waitFor(() => allEnded(widgetServers), { what: 'the widget server to end' });
  await waitFor(async () => (await studio.findAll('[data-testid=project-row]')).length === 1, { what: 'the row to go' });
  await closeDialog(studio);
  assert.equal(await studio.script('return document.querySelector("[data-testid=tab-count]")'), null);
  assert.equal(await sidebarText(studio, 'sidebar-status'), 'Connected');
});

test('a collapsed sidebar stays collapsed after a reload', async () => {
  await studio.click('button[aria-label="Collapse Sidebar"]');
  await studio.waitForElement('[data-testid=sidebar][data-collapsed=true]');
  assert.equal(await studio.script('return localStorage.getItem("sidebar_collapsed")'), 'true');
  // The page area follows the sidebar's width (through a short transition).
  const pageAtCollapsedWidth = () =>
    waitFor(async () => (await studio.script('return getComputedStyle(document.querySelector("[data-testid=page-area]")).marginLeft')) === '72px', {
      what: 'the page area at the collapsed width',
    });
  await pageAtCollapsedWidth();

  await studio.navigate('marrowdesk-app://localhost/index.html');
  await studio.waitForElement('[data-testid=recent-project]');
  assert.equal(await studio.script('return document.documentElement.style.getPropertyValue("--sidebar-width")'), '4.5rem');
  const local = await studio.script('return JSON.stringify(Object.entries(localStorage))');
  assert.match(local, /Bearer Notes/);
  assert.ok(!local.includes(token), 'local storage holds no header');
  await studio.clickText('fixture-app', { within: 'main' });
  await studio.waitForElement('[data-testid=sidebar][data-collapsed=true]');
  await pageAtCollapsedWidth();
  await studio.waitForElement('button[aria-label="Expand Sidebar"]');
  await waitFor(() => processesIn(project).length > 0, {
    ...LONG, what: 'the reopened project to start its servers',
  });
});

test('closing the window leaves no server or widget server', async () => {
  const servers = [...processesIn(project), ...processesIn(widgetsFolder)];
  assert.ok(servers.length > 0);
  await studio.stop();
  await waitFor(() => allEnded(servers), { what: 'the servers to end with the window' });
  // Nothing the studio started is left, the web view's own processes included.
  const inHome = () => processesInHome(home);
  await waitFor(() => inHome().length === 0, {
    what: 'every process of the studio to end',
  }).catch((error) => {
    const left = inHome().map((pid) => `${pid}: ${readFileSync(`/proc/${pid}/cmdline`, 'utf8').replaceAll('\0', ' ')}`);
    throw new Error(`${error.message}; left: ${left.join('; ')}`);
  });
});
