// Signing in to an OAuth-protected HTTP server nobody here wrote: the SDK's streamable HTTP example
// with its demo authorization server. The refused connect leads to the authentication page, the
// system browser is played by a recording xdg-open, the return comes as a second launch, and the
// token then goes on the transport.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';

import { launchWith, recordingBrowser, registerAndAuthorize } from './support/oauth_flow.mjs';
import { rowTabs, openSwitcher, closeDialog, waitForSplashToGo, waitForStatus } from './support/project_shell.mjs';
import { startSdkOAuthServer } from './support/sdk_oauth_server.mjs';
import { Studio, keepScreenshot, privateHome, testWithScreenshots, waitFor } from './support/webdriver.mjs';

const binary = process.env.MARROWDESK_BINARY;
const NAME = 'SDK OAuth';

const home = privateHome();
const { env, opened } = recordingBrowser(home);
const studio = new Studio({ binary, env });
const test = testWithScreenshots(studio, home, 'sdk-oauth');
const server = await startSdkOAuthServer();

before(() => studio.start());
after(async () => {
  await studio.stop();
  await home.remove();
});

const cardBadges = () => studio.script(`
  const card = document.querySelector('[data-testid=auth-card]');
  return card ? [...card.querySelectorAll('[data-testid=auth-badges] > *')].map((b) => b.textContent) : null;`);

async function openPage(link, heading) {
  await studio.clickText(link, { within: '[data-testid=sidebar]' });
  await studio.waitForText(heading);
}

const values = {};
let launchOutput = '';

test('the refused connect asks for a sign-in, which the authentication page starts from the named metadata', async () => {
  await studio.waitForText('No projects yet');
  await waitForSplashToGo(studio);
  await studio.clickText('Add Server', { within: 'main' });
  await studio.clickText('Other Project');
  await studio.type('input[placeholder="e.g. My Custom Server"]', NAME);
  await studio.script(`const select = document.querySelector('#add-server-transport');
    Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(select, 'http');
    select.dispatchEvent(new Event('change', { bubbles: true }));`);
  await studio.type('input[placeholder="http://localhost:3000/mcp"]', server.url);
  await studio.click('[role=dialog] form button[type=submit]');
  await studio.waitForElement('[data-testid=sidebar]');

  await openPage('Authentication', 'Manage per-project security credentials, JWT tokens, and OAuth 2.1 identity providers.');
  await waitFor(async () => (await cardBadges())?.includes('Action Required'), { timeoutMs: 60000, what: 'the "Action Required" badge' });
  await studio.clickText(NAME, { within: '[data-testid=auth-card]' });
  await studio.waitForText('The server refused the connection (HTTP 401) and named its OAuth metadata.');
  await studio.clickText('Discover Announced Endpoints');
  await studio.waitForText('✓ Discovery successful!');
  const address = await registerAndAuthorize(studio, opened);
  const asked = new URL(address);
  assert.equal(`${asked.origin}${asked.pathname}`, `${server.authUrl}/authorize`);
  assert.equal(asked.searchParams.get('code_challenge_method'), 'S256');
  const kept = (await studio.invoke('plugin:credentials|get_all')).ok ?? {};
  const verifierKey = Object.keys(kept).find((key) => key.startsWith('oauth_code_verifier_'));
  assert.ok(verifierKey, JSON.stringify(Object.keys(kept)));
  values.verifier = JSON.parse(kept[verifierKey]).value;

  // The browser's step: the demo authorization server answers with its redirect at once.
  const answer = await fetch(address, { redirect: 'manual' });
  assert.equal(answer.status, 302);
  const back = new URL(answer.headers.get('location'));
  assert.equal(`${back.protocol}//${back.host}${back.pathname}`, 'marrowdesk://oauth/callback');
  values.code = back.searchParams.get('code');
  values.state = back.searchParams.get('state');
  values.link = back.href;
});

test('the return saves the token, the tab reconnects with it, and a protected tool call succeeds', async () => {
  launchOutput = await launchWith(binary, env, values.link);
  assert.equal(await studio.answerAlert(), `✅ Authorization successful! Token saved to ${NAME}.`);
  await waitForStatus(studio, 'Connected', { timeoutMs: 60000 });
  await waitFor(async () => (await cardBadges())?.includes('OAUTH'), { what: 'the OAUTH badge' });
  assert.deepEqual(await cardBadges(), ['JWT', 'OAUTH']);
  await keepScreenshot(studio, home, 'sdk-oauth-signed-in.png');

  await openSwitcher(studio);
  const [tab] = await rowTabs(studio);
  await closeDialog(studio);
  values.token = tab.auth.jwtToken;
  assert.ok(values.token);

  await openPage('Tools', 'Tool Configuration');
  await studio.click(await studio.waitForElement('[data-testid=tool-row][data-tool="greet"]', { timeoutMs: 30000 }));
  await studio.type(await studio.waitForElement('input[name=name]'), 'Marrow');
  await studio.clickText('Execute Tool');
  const result = await waitFor(() => studio.script(`const box = document.querySelector('[data-testid=tool-result]');
    if (!box || box.querySelector('[data-testid=tool-duration]') === null) return null;
    return { failed: box.dataset.failed, json: box.querySelector('[data-testid=tool-result-json]').textContent };`),
  { timeoutMs: 30000, what: 'the result box' });
  assert.notEqual(result.failed, 'true', result.json);
  assert.match(result.json, /Hello, Marrow!/);
});

test('no code, verifier or token is in the output, the browser storage or the traffic log', async () => {
  await openPage('Logs', 'Traffic');
  const traffic = await studio.script('return document.body.textContent');
  assert.match(traffic, /tools\/call/);
  const stored = await studio.script('return JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage })');
  for (const name of ['code', 'state', 'verifier', 'token']) {
    const value = values[name];
    assert.ok(value, name);
    for (const [where, text] of [['the output', studio.output], ['the second launch', launchOutput], ['browser storage', stored], ['the traffic log', traffic]]) {
      assert.ok(!text.includes(value), `the ${name} in ${where}`);
    }
  }
});
