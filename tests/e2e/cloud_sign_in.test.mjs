// The cloud sign-in in the real window against the loopback cloud stand-in: the browser way with
// the deep link handed over by a second launch, the API key, the organisation choice and sign-out.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { APP_ORIGIN, DEFAULT_API_KEY } from '../fixtures/cloud/index.mjs';
import { signInWithApiKey, studioAtStandIns } from './support/cloud.mjs';
import { addReferenceServer } from './support/project_shell.mjs';
import { NO_SESSION_BUS, exitCodeOf, waitFor } from './support/webdriver.mjs';

const binary = process.env.MARROWDESK_BINARY;
const openedFile = (home) => path.join(home.root, 'opened.txt');
// This xdg-open only notes the address.
const { home, cloud, studio } = await studioAtStandIns({ xdgOpen: (at) => `printf '%s\\n' "$1" >> '${openedFile(at)}'` });
const opened = openedFile(home);

const openedUrls = () => (existsSync(opened) ? readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []);
const profileRequestsWith = (token) =>
  cloud.requestsTo('/api/v1/auth/profile').filter((r) => r.headers.authorization === `Bearer ${token}`);

// The console's return: the desktop starts the program with the link, which hands it over.
async function secondLaunch(url) {
  const launch = spawn(binary, [url], {
    env: { ...process.env, ...studio.env, DBUS_SESSION_BUS_ADDRESS: NO_SESSION_BUS },
    stdio: 'ignore',
  });
  return exitCodeOf(launch, { what: 'the launch with the link' });
}
const signInLink = (token) => `marrowdesk://auth?token=${token}&apiUrl=${encodeURIComponent(cloud.apiUrl)}`;

async function signOutFromMenu(within) {
  await studio.clickText('ada@example.test', { within });
  await studio.clickText('Disconnect from Tinselgate');
  assert.equal(await studio.answerAlert(), 'Disconnecting will close all projects and sign you out. Continue?');
}

test('an API-key sign-in from the sidebar swaps its footer, and a 401 from the cloud swaps it back', async () => {
  await studio.clickText('Add Server', { within: 'main' });
  await addReferenceServer(studio);
  const footer = '[data-testid=sidebar-account]';
  await studio.clickText('Connect to Tinselgate', { within: footer });

  // The sidebar asks for the organisations once signed in; that answer waits for the test.
  let refuse;
  const refused = new Promise((resolve) => { refuse = resolve; });
  cloud.replyOnce('GET', '/api/v1/studio/organizations', () => refused.then(() => ({ status: 401, body: { success: false } })));
  await signInWithApiKey(studio, footer);
  const [signIn] = cloud.requestsTo('/api/v1/api-keys/auth', 'POST');
  assert.deepEqual(signIn.json, { apiKey: DEFAULT_API_KEY });

  await waitFor(() => cloud.requestsTo('/api/v1/studio/organizations', 'GET').length === 1, { what: 'the organisations request' });
  refuse();
  await studio.waitForText('Connect to Tinselgate', { within: footer });
  assert.equal(await studio.script('return document.querySelector("[data-testid=sidebar-account]").textContent.includes("Ada")'), false);

  // Back to the start screen for the sign-ins below.
  await studio.click('[data-testid=project-switcher-trigger]');
  await studio.click('[aria-label="Disconnect and remove project"]');
  await waitFor(async () => (await studio.script('return document.querySelector("[data-testid=sidebar]")')) === null,
    { what: 'the start screen' });
});

test('"Sign In", then "Continue with Tinselgate", opens the console\'s sign-in page', async () => {
  await studio.clickText('Sign In', { within: 'header' });
  await studio.clickText('Browser', { within: '[role=dialog]' });
  await studio.clickText('Continue with Tinselgate');
  await studio.waitForText('Waiting for login...');
  await waitFor(() => openedUrls().length === 1, { what: 'xdg-open to be started' });
  assert.deepEqual(openedUrls(), [cloud.authUrl]);
});

test('the deep link of that sign-in, as a second launch, signs in without asking', async () => {
  const token = cloud.issueToken('user-1');
  assert.equal(await secondLaunch(signInLink(token)), 0);
  // A question would be dismissed by the page scripts below, and the sign-in would then fail.
  await studio.waitForText('Ada Lovelace', { within: 'header' });
  await studio.waitForText('Welcome back, Ada!');
  const [profile] = profileRequestsWith(token);
  assert.equal(profile.headers.origin, APP_ORIGIN);
  assert.equal(await studio.script('return document.querySelector("[role=dialog]")'), null);
  assert.equal(await studio.script('return localStorage.getItem("pending_tinselgate_auth_callback")'), null);
});

test('the organisation choice lists the cloud\'s organisations and makes the chosen one current', async () => {
  const choice = 'select[aria-label=Organization]';
  await waitFor(async () => (await studio.script(`return document.querySelectorAll('${choice} option').length`)) === 3,
    { what: 'the organisations' });
  assert.deepEqual(await studio.script(`return [...document.querySelectorAll('${choice} option')].map((o) => [o.textContent, o.disabled])`),
    [['Select Organization', true], ['Analytical Engines', false], ['Difference Works', false]]);
  await studio.click(`${choice} option:nth-child(3)`);
  await waitFor(async () => (await studio.script('return localStorage.getItem("tinselgate_current_org_id")')) === 'org-2',
    { what: 'the organisation to become current' });
  await studio.clickText('ada@example.test', { within: 'header' });
  await studio.waitForText('Difference Works', { within: '[role=menu]', exact: false });
  await studio.clickText('ada@example.test', { within: 'header' });
});

test('signing out from the account menu brings "Sign In" back', async () => {
  await signOutFromMenu('header');
  await studio.waitForText('Sign In', { within: 'header' });
});

test('a deep link the studio did not ask for asks first, after checking the token', async () => {
  const token = cloud.issueToken('user-1');
  assert.equal(await secondLaunch(signInLink(token)), 0);
  assert.equal(await studio.answerAlert(), 'Sign in as ada@example.test?');
  assert.ok(profileRequestsWith(token).length >= 1);
  await studio.waitForText('Ada Lovelace', { within: 'header' });
  await signOutFromMenu('header');
  await studio.waitForText('Sign In', { within: 'header' });
});

test('a deep link the studio did not ask for whose token does not verify shows nothing and leaves no stored copy', async () => {
  await studio.script(`window.__shownTexts = [];
    new MutationObserver((records) => {
      for (const r of records) {
        if (r.type === 'characterData') window.__shownTexts.push(r.target.textContent);
        for (const node of r.addedNodes) window.__shownTexts.push(node.textContent);
      }
    }).observe(document.body, { childList: true, subtree: true, characterData: true });`);
  const unknown = 'token-the-cloud-never-issued';
  assert.equal(await secondLaunch(signInLink(unknown)), 0);
  await waitFor(() => profileRequestsWith(unknown).length === 1, { what: 'the check of the unknown token' });
  // A link that verifies after it is still asked about: by then the first one has been handled.
  const token = cloud.issueToken('user-1');
  assert.equal(await secondLaunch(signInLink(token)), 0);
  assert.equal(await studio.answerAlert({ accept: false }), 'Sign in as ada@example.test?');
  await studio.waitForText('Sign-in cancelled.');
  const shown = await studio.script('return window.__shownTexts.join("\\n")');
  assert.doesNotMatch(shown, /Authentication|invalid or expired/);
  assert.equal(await studio.script('return localStorage.getItem("pending_tinselgate_auth_callback")'), null);
  await studio.waitForText('Sign In', { within: 'header' });
});

test('after all of these, local and session storage hold no token, refresh token or key', async () => {
  const stored = await studio.script(`
    const parts = [];
    for (const storage of [localStorage, sessionStorage]) {
      for (let i = 0; i < storage.length; i++) parts.push(storage.key(i), storage.getItem(storage.key(i)));
    }
    return parts.join('\\n');`);
  const secrets = [...Object.keys(cloud.state.tokens), DEFAULT_API_KEY, 'refresh-'];
  assert.ok(Object.keys(cloud.state.tokens).length >= 3);
  for (const secret of secrets) assert.ok(!stored.includes(secret), `${secret} in browser storage`);
});
