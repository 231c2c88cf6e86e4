// A stdio server that exits at start, added in the real window: the failed connection names its
// exit and its last error lines after one attempt, instead of asking the ended process again. A
// server that ends once connected leaves its tab disconnected with the same text, and "Connect"
// starts it again.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { addStdioServer, openOtherProjectForm, openSwitcher, closeDialog, rowTabs, sidebarText, waitForSplashToGo, waitForStatus } from './support/project_shell.mjs';
import { keepScreenshot, processesInHome, studioForFile, testWithScreenshots, waitFor } from './support/webdriver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const server = path.resolve(here, '../fixtures/stdio/exits_at_start.js');
const endsAfterInitialize = path.resolve(here, '../fixtures/stdio/ends_after_initialize.js');

const { studio, home } = studioForFile();
const test = testWithScreenshots(studio, home, 'server-exit');

test('a stdio server added from the dialog that ends at once shows why', async () => {
  await studio.waitForText('No projects yet');
  await waitForSplashToGo(studio);
  await studio.clickText('Add Server', { within: 'main' });
  await addStdioServer(studio, 'Ends at once', `node ${server}`);
  await studio.waitForText('Connection Failed', { within: 'main', timeoutMs: 30000 });
  const text = await studio.script('return document.querySelector("main").textContent');
  assert.match(text, /after 1 attempt: MCP server process ended with exit code 1/);
  assert.match(text, /None of the specified directories are accessible/);
  await keepScreenshot(studio, home, 'server-exit-dialog.png');
});

test('a connected stdio server that ends shows Disconnected with its text, and Connect starts it again', async () => {
  const marker = path.join(home.root, 'ended-once');
  await openOtherProjectForm(studio);
  await studio.type('input[placeholder="e.g. My Custom Server"]', 'Ends later');
  await studio.type('input[placeholder="uvx mcp-server-name"]', `node ${endsAfterInitialize} --once=${marker}`);
  await studio.click('form button[type=submit]');

  // The page lists the server's items once it is connected: the server ends at that call.
  await studio.waitForText('Connection Failed', { within: 'main', timeoutMs: 60000 });
  const main = await studio.script('return document.querySelector("main").textContent');
  assert.match(main, /MCP server process ended with exit code 3\. Last lines of its error output:\s*Fatal: the database went away/);
  assert.doesNotMatch(main, /Failed to connect/);
  assert.equal(await sidebarText(studio, 'sidebar-status'), 'Disconnected');
  await keepScreenshot(studio, home, 'server-ended-disconnected.png');

  await openSwitcher(studio);
  const tab = (await rowTabs(studio)).find((t) => t.project.name === 'Ends later');
  assert.equal(tab.isConnected, false);
  assert.match(tab.connectionError, /^MCP server process ended with exit code 3\./);
  await studio.clickFound(`return [...document.querySelectorAll('[data-testid=project-row]')]
    .find((r) => r.textContent.includes('Ends later')).querySelector('[aria-label=Connect]')`);
  await closeDialog(studio);
  await waitForStatus(studio, 'Connected', { timeoutMs: 60000 });
  const mainText = () => studio.script('return document.querySelector("main").textContent');
  await waitFor(async () => !(await mainText()).includes('Connection Failed'), { what: 'the page to leave "Connection Failed"' });
  // The studio's own: the interface's tests may run the same server at the same time.
  const running = processesInHome(home).filter((pid) => readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes(endsAfterInitialize));
  assert.equal(running.length, 1);
  await keepScreenshot(studio, home, 'server-ended-connected-again.png');
});
