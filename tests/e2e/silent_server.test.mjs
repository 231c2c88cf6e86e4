// A stdio server that reads and never answers, in the real window: while the studio connects it
// shows the handshake attempt it is at, and removing the tab from the project switcher while it
// connects ends the attempt and the server's process.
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
const rowText = () => studio.script(`const row = [...document.querySelectorAll('[data-testid=project-row]')]
  .find((r) => r.textContent.includes('Silent')); return row ? row.textContent : null;`);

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
  const pid = Number(readFileSync(pidFile, 'utf8'));
  assert.equal(processEnded(pid), false, 'the silent server is not running');

  await openSwitcher(studio);
  assert.match(await rowText(), /Connecting\.\.\. \(attempt [2-5] of 5\) \| STDIO/);
  await studio.clickFound(`return [...document.querySelectorAll('[data-testid=project-row]')]
    .find((r) => r.textContent.includes('Silent')).querySelector('[aria-label="Disconnect and remove project"]')`);
  await waitFor(() => processEnded(pid), { timeoutMs: 30000, what: `the silent server (pid ${pid}) to end` });
  await studio.waitForText('No projects yet', { timeoutMs: 30000 });
  assert.equal(await rowText(), null);
});
