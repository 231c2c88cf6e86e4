// A stdio server that reads and never answers, in the real window: while the studio connects it
// shows the handshake attempt it is at, removing the tab from the project switcher while it
// connects ends the attempt and the server's process, and removing a second such tab leaves a
// first one that failed as it was (not started again).
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { addStdioServer, openSwitcher, waitForSplashToGo } from './support/project_shell.mjs';
import { keepScreenshot, processEnded, studioForFile, testWithScreenshots, waitFor } from './support/webdriver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SERVER = path.resolve(here, '../fixtures/stdio/silent_server.js');

// Each "initialize" waits 2 s for its answer, so that the second attempt comes within seconds.
const { studio, home } = studioForFile({ env: { MARROWDESK_STDIO_REPLY_TIMEOUT_MS: '2000' } });
const test = testWithScreenshots(studio, home, 'silent-server');
const mainText = () => studio.script('const m = document.querySelector("main"); return m ? m.textContent : ""');
const rowText = (name = 'Silent') => studio.script(`const row = [...document.querySelectorAll('[data-testid=project-row]')]
  .find((r) => r.textContent.includes(arguments[0])); return row ? row.textContent : null;`, [name]);
const removeRow = (name) => studio.clickFound(`return [...document.querySelectorAll('[data-testid=project-row]')]
  .find((r) => r.textContent.includes(arguments[0])).querySelector('[aria-label="Disconnect and remove project"]')`, [name]);
const pidIn = (file) => Number(readFileSync(file, 'utf8'));

test('the attempt shows while connecting, and removing the tab then ends its process', async () => {
  const pidFile = path.join(home.root, 'silent.pid');
  await studio.waitForText('No projects yet', { timeoutMs: 30000 });
  await waitForSplashToGo(studio);
  await studio.clickText('Add Server', { within: 'main' });
  await addStdioServer(studio, 'Silent', `node ${SERVER} ${pidFile}`);

  await waitFor(async () => /Establishing connection to Silent\s*attempt 2 of 5/.test(await mainText()),
    { timeoutMs: 60000, what: '"attempt 2 of 5" on the page' });
  await keepScreenshot(studio, home, 'silent-server-attempt.png');
  await waitFor(() => existsSync(pidFile), { what: 'the server to note its pid' });
  const pid = pidIn(pidFile);
  assert.equal(processEnded(pid), false, 'the silent server is not running');

  await openSwitcher(studio);
  assert.match(await rowText(), /Connecting\.\.\. \(attempt [2-5] of 5\) \| STDIO/);
  await removeRow('Silent');
  await waitFor(() => processEnded(pid), { timeoutMs: 30000, what: `the silent server (pid ${pid}) to end` });
  await studio.waitForText('No projects yet', { timeoutMs: 30000 });
  assert.equal(await rowText(), null);
});

test('removing a connecting tab leaves a tab that failed before it as it was', async () => {
  const first = path.join(home.root, 'silent-first.pid');
  const second = path.join(home.root, 'silent-second.pid');
  await studio.clickText('Add Server', { within: 'main' });
  await addStdioServer(studio, 'First Silent', `node ${SERVER} ${first}`);
  // Five attempts of 2 s each, with 1 to 4 s between them.
  await openSwitcher(studio);
  await waitFor(async () => /Error: Failed to connect to STDIO server after 5 attempts/.test(await rowText('First Silent') ?? ''),
    { timeoutMs: 120000, what: 'the first tab to fail' });
  const firstPid = pidIn(first);
  await waitFor(() => processEnded(firstPid), { timeoutMs: 30000, what: `the failed server (pid ${firstPid}) to end` });
  const failed = await rowText('First Silent');

  await studio.clickText('Add New Project');
  await addStdioServer(studio, 'Second Silent', `node ${SERVER} ${second}`);
  await waitFor(() => existsSync(second), { timeoutMs: 30000, what: 'the second server to start' });
  await openSwitcher(studio);
  assert.match(await rowText('Second Silent'), /Connecting\.\.\./);

  // From the removal on, the page notes whether the first tab ever connects, and how it is when
  // the switch to it is announced.
  await studio.script(`window.__firstTab = { connecting: false, atSwitch: null };
    const rowOfFirst = () => [...document.querySelectorAll('[data-testid=project-row]')].find((r) => r.textContent.includes('First Silent'));
    const look = () => {
      if (/Connecting/.test(rowOfFirst()?.textContent ?? '')) window.__firstTab.connecting = true;
    };
    new MutationObserver(look).observe(document.body, { subtree: true, childList: true, characterData: true });
    addEventListener('project-switched', () => { look(); window.__firstTab.atSwitch = { row: rowOfFirst()?.textContent ?? null }; }, { once: true });`);
  await removeRow('Second Silent');
  const secondPid = pidIn(second);
  await waitFor(() => processEnded(secondPid), { timeoutMs: 30000, what: `the removed server (pid ${secondPid}) to end` });
  const seen = await waitFor(() => studio.script('return window.__firstTab.atSwitch !== null && window.__firstTab'),
    { timeoutMs: 90000, what: 'the switch to the first tab' });
  assert.equal(seen.connecting, false, 'the failed tab was connected again');
  assert.equal(seen.atSwitch.row, failed);
  await waitFor(async () => (await rowText('Second Silent')) === null, { what: 'the removed tab\'s row to go' });
  assert.equal(await rowText('First Silent'), failed);
  assert.equal(pidIn(first), firstPid, 'the failed server was started again');
  await keepScreenshot(studio, home, 'silent-server-failed-tab-kept.png');
});
