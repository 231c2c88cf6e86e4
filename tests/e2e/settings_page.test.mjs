// The settings page in the real window, reached through the sidebar: the strict content-security
// mode in force after a restart and turned off again, and "Clear All Data" through the web view's
// own confirmation. Under with-secret-service.sh the credential store is checked as well.
import assert from 'node:assert/strict';
import { after, test } from 'node:test';

import { addHttpServerWithToken, startBearerServer, waitForSplashToGo, waitForStatus } from './support/project_shell.mjs';
import { Studio, privateHome, secretServiceHome, waitFor } from './support/webdriver.mjs';

const withSecrets = Boolean(process.env.MD_IN_PRIVATE_BUS);
const home = withSecrets ? secretServiceHome() : privateHome();
const token = `tk-${process.pid}-c5e1`;
const SERVER_NAME = 'Settings Notes';
const bearerUrl = await startBearerServer(token);
const SWITCH = '[role=switch][aria-label="Strict Content Security Policy"]';
const CLEAR_QUESTION =
  'Clear all local storage data? This will reset all settings, recent projects, and authentication tokens.';

let studio = null;
async function restartStudio() {
  if (studio) await studio.stop();
  studio = await new Studio({ binary: process.env.MARROWDESK_BINARY, env: home.env }).start();
  await waitForSplashToGo(studio);
}
after(async () => {
  if (studio) await studio.stop();
  if (home.remove) await home.remove();
});

// The page's address and its policy: the meta element first in the head, if any.
const pageState = () => studio.script(`const first = document.head.firstElementChild;
  return { href: location.href, policy: first && first.httpEquiv === 'Content-Security-Policy' ? first.content : null }`);

// A fetch of a data: address, which the strict policy's connect-src leaves out (no network is
// touched either way): its text, or null when it was refused.
const dataFetch = () => studio.call(`
  try {
    return await (await fetch('data:text/plain,fetched')).text();
  } catch {
    return null;
  }`).then((answer) => answer.ok);

async function openSettings() {
  await studio.clickText('Settings', { within: '[data-testid=sidebar]' });
  await studio.waitForText('SETTINGS');
}

// A tab for the bearer server, added from the start screen or reopened from "Recent", and the
// settings page through the sidebar.
async function settingsWithATab({ reopen = false } = {}) {
  if (reopen) {
    await studio.clickText(SERVER_NAME, { within: '[data-testid=recent-project]' });
  } else {
    await studio.clickText('Add Server', { within: 'main' });
    await addHttpServerWithToken(studio, { name: SERVER_NAME, url: bearerUrl, token });
    await waitForStatus(studio, 'Connected');
  }
  await studio.waitForElement('[data-testid=sidebar]');
  await openSettings();
}

// Clicks the switch, lets the reload close the open tab, and waits for the reload: it lands on
// the settings page with the tab opened again (connected again where its token was kept).
async function flipStrict(strict) {
  await studio.click(SWITCH);
  await studio.waitForText('Reload the studio?');
  await studio.clickText('Reload', { within: '[role=dialog]' });
  await waitFor(async () => (await studio.script('return location.search')).includes('csp=strict') === strict
    && (await studio.script('return document.readyState')) === 'complete', { what: 'the reload after the switch' });
  await studio.waitForText('SETTINGS', { timeoutMs: 30000 });
  await waitFor(async () => ((await studio.script(
    'const t = document.querySelector("[data-testid=project-switcher-trigger]"); return t ? t.textContent : ""')) ?? '').includes(SERVER_NAME),
  { timeoutMs: 30000, what: 'the tab opened again' });
  assert.match(await studio.script('return location.pathname'), /^\/settings\/?$/);
  if (withSecrets) await waitForStatus(studio, 'Connected');
}

test('strict mode chosen on the settings page is in force after a restart, and turned off again', async () => {
  await restartStudio();
  await settingsWithATab();
  assert.equal(await studio.property(await studio.waitForElement(SWITCH), 'ariaChecked'), 'false');
  assert.equal((await pageState()).policy, null);

  // With a tab open the switch asks first; Cancel changes nothing.
  await studio.click(SWITCH);
  await studio.waitForText('Reload the studio?');
  await studio.clickText('Cancel', { within: '[role=dialog]' });
  await waitFor(async () => !(await studio.script('return Boolean(document.querySelector("[role=dialog]"))')), { what: 'the question to close' });
  assert.deepEqual(await studio.invoke('get_csp_mode'), { ok: 'permissive' });
  assert.equal(await studio.property(SWITCH, 'ariaChecked'), 'false');

  // The reload after the switch is already under the policy.
  await flipStrict(true);
  assert.match((await pageState()).policy, /^default-src 'self'/);
  assert.deepEqual(await studio.invoke('get_csp_mode'), { ok: 'strict' });

  await restartStudio();
  const strict = await pageState();
  assert.equal(strict.href, 'marrowdesk-app://localhost/index.html?csp=strict');
  assert.match(strict.policy, /^default-src 'self'/);
  assert.equal(await dataFetch(), null);
  // The interface works under the policy: the recent server opens and the page reads strict.
  await settingsWithATab({ reopen: true });
  assert.equal(await studio.property(await studio.waitForElement(SWITCH), 'ariaChecked'), 'true');
  // The move inside the interface dropped the query; a reload of the page still loads under the policy.
  assert.doesNotMatch(await studio.script('return location.search'), /csp=strict/);
  studio.scriptWithoutAnswer('setTimeout(() => location.reload(), 0)');
  await waitFor(async () => (await studio.script('return location.search')).includes('csp=strict')
    && (await studio.script('return document.readyState')) === 'complete', { what: 'the reload under the policy' });
  assert.match((await pageState()).policy, /^default-src 'self'/);
  assert.equal(await dataFetch(), null);
  await settingsWithATab({ reopen: true });

  await flipStrict(false);
  assert.equal((await pageState()).policy, null);
  assert.deepEqual(await studio.invoke('get_csp_mode'), { ok: 'permissive' });
  await restartStudio();
  const permissive = await pageState();
  assert.equal(permissive.href, 'marrowdesk-app://localhost/index.html');
  assert.equal(permissive.policy, null);
  assert.equal(await dataFetch(), 'fetched');
});

const MARKERS = `return { local: localStorage.getItem('md-e2e-marker'), session: sessionStorage.getItem('md-e2e-marker'),
  recent: JSON.stringify(Object.entries(localStorage)).includes(arguments[0]) }`;
const markers = () => studio.script(MARKERS, [SERVER_NAME]);
const SECRET = { key: 'md-e2e-secret', value: 'kept-until-cleared' };

test('"Clear All Data" declined changes nothing; accepted, it empties the storage and the credentials', async () => {
  await restartStudio();
  await settingsWithATab({ reopen: true });
  await studio.script("localStorage.setItem('md-e2e-marker', 'l'); sessionStorage.setItem('md-e2e-marker', 's')");
  if (withSecrets) {
    assert.deepEqual(await studio.invoke('plugin:credentials|set', SECRET), { ok: null });
  }
  const before = withSecrets ? (await studio.invoke('plugin:credentials|get_all')).ok : null;
  if (withSecrets) assert.equal(before[SECRET.key], SECRET.value);

  await studio.clickText('Clear All Data');
  assert.equal(await studio.answerAlert({ accept: false }), CLEAR_QUESTION);
  assert.deepEqual(await markers(), { local: 'l', session: 's', recent: true });
  assert.ok(await studio.findByText('SETTINGS'));
  if (withSecrets) assert.deepEqual((await studio.invoke('plugin:credentials|get_all')).ok, before);

  await studio.clickText('Clear All Data');
  assert.equal(await studio.answerAlert({ accept: true }), CLEAR_QUESTION);
  // The reload brings the start screen: no tab and no recent project are left.
  await studio.waitForText('No projects yet');
  assert.deepEqual(await markers(), { local: null, session: null, recent: false });
  if (withSecrets) assert.deepEqual(await studio.invoke('plugin:credentials|get_all'), { ok: {} });

  await restartStudio();
  await studio.waitForText('No projects yet');
  assert.deepEqual(await markers(), { local: null, session: null, recent: false });
  if (withSecrets) assert.deepEqual(await studio.invoke('plugin:credentials|get_all'), { ok: {} });
});
