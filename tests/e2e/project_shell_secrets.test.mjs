// An HTTP server's bearer header kept in a real Secret Service (run under with-secret-service.sh):
// reopened from the recent list after a restart, the server connects with the header that came
// back from the store, and the tab gets the token for the authentication page.
import assert from 'node:assert/strict';
import { after, test } from 'node:test';

import { addHttpServerWithToken, sidebarText, startBearerServer, switcherTabs, waitForSplashToGo, waitForStatus } from './support/project_shell.mjs';
import { Studio, secretServiceHome, waitFor } from './support/webdriver.mjs';

const home = secretServiceHome();
const token = `tk-${process.pid}-5ec7`;
const SERVER_NAME = 'Bearer Notes';
const RECORD_KEY = `http://${SERVER_NAME}`;

const bearerUrl = await startBearerServer(token);

let studio = null;
async function restartStudio() {
  if (studio) await studio.stop();
  studio = await new Studio({ binary: process.env.MARROWDESK_BINARY, env: home.env }).start();
}
after(async () => {
  if (studio) await studio.stop();
});

// The only tab, read through the "Select Project" dialog.
async function onlyTab() {
  const tabs = await switcherTabs(studio);
  assert.equal(tabs.length, 1);
  return tabs[0];
}

async function openFromRecent() {
  await waitForSplashToGo(studio);
  await studio.navigate('marrowdesk-app://localhost/index.html');
  await studio.clickText(SERVER_NAME, { within: '[data-testid=recent-project]' });
  await studio.waitForElement('[data-testid=sidebar]');
}

test('an HTTP server added from the start screen keeps its header only in the credential store', async () => {
  await restartStudio();
  assert.deepEqual(await studio.invoke('plugin:credentials|clear'), { ok: null });
  await waitForSplashToGo(studio);
  await studio.clickText('Add Server', { within: 'main' });
  await addHttpServerWithToken(studio, { name: SERVER_NAME, url: bearerUrl, token });
  await waitForStatus(studio, 'Connected');
  assert.equal((await onlyTab()).auth.jwtToken, token);

  const stored = await studio.invoke('plugin:credentials|get_all');
  assert.deepEqual(JSON.parse(stored.ok[RECORD_KEY]), { headers: { Authorization: `Bearer ${token}` } });
  const local = await studio.script('return JSON.stringify(Object.entries(localStorage))');
  assert.ok(!local.includes(token), 'local storage holds no header');
  assert.match(local, /Bearer Notes/);
});

test('after a restart the server reopened from "Recent" connects with the stored header', async () => {
  await restartStudio();
  await openFromRecent();
  await waitForStatus(studio, 'Connected');
  const tab = await onlyTab();
  assert.equal(tab.project.headers.Authorization, `Bearer ${token}`);
  assert.equal(tab.auth.jwtToken, token);
});

test('a header changed in the credential store is the one sent', async () => {
  const wrong = JSON.stringify({ headers: { Authorization: 'Bearer not-the-token' } });
  assert.deepEqual(await studio.invoke('plugin:credentials|set', { key: RECORD_KEY, value: wrong }), { ok: null });
  await openFromRecent();
  await waitFor(() => studio.script('return Boolean(document.querySelector("[aria-label=\\"connection error\\"]"))'), {
    timeoutMs: 30000, what: 'the connection to fail',
  });
  assert.equal(await sidebarText(studio, 'sidebar-status'), 'Disconnected');
  assert.match((await onlyTab()).connectionError, /401/);
});
