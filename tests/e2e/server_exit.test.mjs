// A stdio server that exits at start, added in the real window: the failed connection names its
// exit and its last error lines after one attempt, instead of asking the ended process again.
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { addStdioServer, waitForSplashToGo } from './support/project_shell.mjs';
import { keepScreenshot, studioForFile, testWithScreenshots } from './support/webdriver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const server = path.resolve(here, '../fixtures/stdio/exits_at_start.js');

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
