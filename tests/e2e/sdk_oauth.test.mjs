// Signing in to an OAuth-protected HTTP server nobody here wrote: the SDK's streamable HTTP example
// with its demo authorization server. The refused connect leads to the authentication page, the
// system browser is played by a recording xdg-open, the return comes as a second launch, and the
// token then goes on the transport. A restart of the server makes it forget its clients and
// tokens: the tab asks for the sign-in again, and signing in again works.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before } from 'node:test';

import { filesHolding } from './support/home_files.mjs';
import {
  CARD_TOGGLE, authCardBadges, browserReturn, cardStatus, launchWith, openAuthCard, recordingBrowser, runTool, signInFromCard as signInFromCardOf,
} from './support/oauth_flow.mjs';
import {
  chooseHttpTransport, closeDialog, openOtherProjectForm, openSwitcher, sidebarText, switcherTabs, waitForSplashToGo, waitForStatus,
} from './support/project_shell.mjs';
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

const cardBadges = (name = NAME) => authCardBadges(studio, name);
const waitForBadge = (badge, name = NAME) =>
  waitFor(async () => (await cardBadges(name))?.includes(badge), { timeoutMs: 60000, what: `the "${badge}" badge of ${name}` });
const AUTH_HEADING = 'Manage per-project security credentials, JWT tokens, and OAuth 2.1 identity providers.';

async function openPage(link, heading) {
  await studio.clickText(link, { within: '[data-testid=sidebar]' });
  await studio.waitForText(heading);
}

// Adds the example server (at `url`) as an HTTP server named `name`, from the start screen or the switcher.
async function addSdkServer(name, url = server.url) {
  await openOtherProjectForm(studio);
  await studio.type('input[placeholder="e.g. My Custom Server"]', name);
  await chooseHttpTransport(studio);
  await studio.type('input[placeholder="http://localhost:3000/mcp"]', url);
  await studio.click('[role=dialog] form button[type=submit]');
  await studio.waitForElement('[data-testid=sidebar]');
}

const signInFromCard = (name) => signInFromCardOf(studio, opened, name);

const tabsInSwitcher = () => switcherTabs(studio);

// The client secret the server registered for the tab's client.
const clientSecretOf = (tab) => tab.auth.oauthState?.clientRegistration?.client_secret;

// Asserts that none of `secrets` (name to value) is in the texts (where to text) or in a file of
// the home, the recording browser's list of opened addresses aside.
function assertNowhere(secrets, texts) {
  const browserRecord = path.join(home.root, 'opened.txt');
  for (const [name, value] of Object.entries(secrets)) {
    assert.ok(value, name);
    for (const [where, text] of Object.entries(texts)) assert.ok(!text.includes(value), `the ${name} in ${where}`);
    assert.deepEqual(filesHolding(home.root, value).filter((file) => file !== browserRecord), [], `the ${name} in the home's files`);
  }
}

// Runs the protected "greet" tool of the active tab on the tools page; answers the result box.
const greet = (who) => runTool(studio, 'greet', { name: who });

const values = {};
let launchOutput = '';

test('the refused connect asks for a sign-in, which the authentication page starts from the named metadata', async () => {
  await addSdkServer(NAME);
  // Where the user looks: the sidebar's status and the canvas say what to do, not "Connection Failed".
  await waitFor(async () => (await studio.text('[data-testid=sidebar-status]')) === 'Action Required',
    { timeoutMs: 60000, what: 'the status "Action Required"' });
  const notice = await studio.waitForElement('[data-testid=sign-in-required]', { timeoutMs: 30000 });
  assert.match(await studio.text(notice), /^Action Required\s*This server asks you to sign in/);
  assert.equal(await studio.script('return document.body.innerText.includes("Connection Failed")'), false);
  await keepScreenshot(studio, home, 'sdk-oauth-action-required.png');
  await studio.clickText('Sign In on the Authentication Page', { within: '[data-testid=sign-in-required]' });
  await studio.waitForText(AUTH_HEADING);
  // The page opens at the tab's card.
  await waitFor(async () => (await studio.script(`${CARD_TOGGLE} return toggle && toggle.getAttribute('aria-expanded');`, [NAME])) === 'true',
    { what: 'the card of the refused tab to be open' });
  const address = await signInFromCard(NAME);
  const asked = new URL(address);
  values.clientId = asked.searchParams.get('client_id');
  assert.equal(`${asked.origin}${asked.pathname}`, `${server.authUrl}/authorize`);
  assert.equal(asked.searchParams.get('code_challenge_method'), 'S256');
  const kept = (await studio.invoke('plugin:credentials|get_all')).ok ?? {};
  const verifierKey = Object.keys(kept).find((key) => key.startsWith('oauth_code_verifier_'));
  assert.ok(verifierKey, JSON.stringify(Object.keys(kept)));
  values.verifier = JSON.parse(kept[verifierKey]).value;

  const back = await browserReturn(address);
  assert.equal(`${back.protocol}//${back.host}${back.pathname}`, 'marrowdesk://oauth/callback');
  values.code = back.searchParams.get('code');
  values.state = back.searchParams.get('state');
  values.link = back.href;
});

test('the return saves the token, the tab reconnects with it, and a protected tool call succeeds', async () => {
  launchOutput = await launchWith(binary, env, values.link);
  assert.equal(await studio.answerAlert(), `✅ Authorization successful! Token saved to ${NAME}.`);
  await waitForStatus(studio, 'Connected', { timeoutMs: 60000 });
  await waitForBadge('OAUTH');
  assert.deepEqual(await cardBadges(), ['JWT', 'OAUTH']);
  await keepScreenshot(studio, home, 'sdk-oauth-signed-in.png');

  const [tab] = await tabsInSwitcher();
  values.token = tab.auth.jwtToken;
  values.clientSecret = clientSecretOf(tab);
  assert.ok(values.token);

  const result = await greet('Marrow');
  assert.notEqual(result.failed, 'true', result.json);
  assert.match(result.json, /Hello, Marrow!/);
});

test('no code, verifier, client secret or token is in the output, the browser storage, the traffic log or a file', async () => {
  await openPage('Logs', 'Traffic');
  const traffic = await studio.script('return document.body.textContent');
  assert.match(traffic, /tools\/call/);
  const stored = await studio.script('return JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage })');
  const { code, state, verifier, clientSecret, token } = values;
  assertNowhere({ code, state, verifier, 'client secret': clientSecret, token },
    { 'the output': studio.output, 'the second launch': launchOutput, 'browser storage': stored, 'the traffic log': traffic });
});

test('a return whose tab was closed asks for the project, saves the token there, and its protected tool then runs', async () => {
  await addSdkServer('SDK Gone');
  await addSdkServer('SDK Chosen');
  await openPage('Authentication', AUTH_HEADING);
  await waitForBadge('Action Required', 'SDK Chosen');
  const back = await browserReturn(await signInFromCard('SDK Gone'));

  await openSwitcher(studio);
  await studio.clickFound(`
    const row = [...document.querySelectorAll('[data-testid=project-row]')].find((r) => r.textContent.includes('SDK Gone'));
    return row && row.querySelector('[aria-label="Disconnect and remove project"]');`);
  await waitFor(async () => (await studio.findAll('[data-testid=project-row]')).length === 2, { what: 'the row to go' });
  await closeDialog(studio);

  await launchWith(binary, env, back.href);
  await studio.waitForText('OAuth Token Received');
  await studio.waitForText('Select a project to save this token', { within: '[role=dialog]' });
  // The dialog names the server the token came from, and that its tab is gone.
  const source = await studio.text('[data-testid=received-token-source]');
  assert.ok(source.includes(`SDK Gone — ${server.url}`), source);
  assert.match(source, /was closed/);
  const choices = await studio.script(`return [...document.querySelectorAll('[role=dialog] [role=radiogroup] label')].map((l) => l.innerText.replace(/\\s+/g, ' ').trim())`);
  assert.equal(choices.length, 2, JSON.stringify(choices));
  // Both are tabs of the token's server, shown by its address; the badge is drawn in capitals.
  assert.match(choices[0], new RegExp(`^${NAME} Connected ${server.url}$`, 'i'));
  assert.equal(choices[1], `SDK Chosen ${server.url}`);
  await keepScreenshot(studio, home, 'sdk-oauth-token-received.png');
  await studio.clickText('SDK Chosen', { within: '[role=dialog] [role=radiogroup]' });
  await studio.clickText('Save Token', { within: '[role=dialog]' });
  assert.equal(await studio.answerAlert(), '✅ Token saved to SDK Chosen');

  await waitFor(async () => (await tabsInSwitcher()).find((t) => t.project.name === 'SDK Chosen')?.isConnected, {
    timeoutMs: 60000, what: 'SDK Chosen to connect with its token',
  });
  const tabs = await tabsInSwitcher();
  assert.equal(tabs.find((t) => t.project.name === NAME).auth.jwtToken, values.token);
  const result = await greet('Chosen');
  assert.notEqual(result.failed, 'true', result.json);
  assert.match(result.json, /Hello, Chosen!/);
});

// The row of the tab named `name` in the open "Select Project" dialog, as a script's first lines.
const ROW = `const row = [...document.querySelectorAll('[data-testid=project-row]')].find((r) => r.textContent.includes(arguments[0]));`;

test('a token the restarted server forgot: the tab asks for the sign-in again where the user looks', async () => {
  await openSwitcher(studio);
  await studio.clickFound(`${ROW} return row && row.querySelector('button');`, [NAME]);
  await waitFor(() => studio.script(`return document.querySelector('[data-testid=project-switcher-trigger]').textContent.includes(arguments[0])`, [NAME]),
    { what: `${NAME} to be active` });
  await waitForStatus(studio, 'Connected');
  await server.restart();

  await openPage('Tools', 'Tool Configuration');
  await studio.click('[aria-label="Refresh tools"]');
  await waitForStatus(studio, 'Action Required', { timeoutMs: 60000 });
  await studio.waitForElement('[data-testid=sign-in-required]', { timeoutMs: 30000 });
  assert.equal(await studio.text('[data-testid=tool-list-failure]'), "Sign in to list this server's tools.");
  const page = await studio.script('return document.body.innerText');
  for (const claim of ['No tools found', 'Connection Failed']) assert.ok(!page.includes(claim), `the page says "${claim}"`);
  await keepScreenshot(studio, home, 'sdk-oauth-refused-tools.png');
  // The canvas says so too, with its button.
  await studio.click('[data-testid=sidebar] a[href="/"]');
  await studio.waitForText('App Canvas');
  const onCanvas = await studio.waitForElement('[data-testid=canvas-page] [data-testid=sign-in-required]', { timeoutMs: 30000 });
  assert.match(await studio.text(onCanvas), /^Action Required[\s\S]*Sign In on the Authentication Page/);
  assert.ok(!(await studio.script('return document.body.innerText')).includes('Connection Failed'));

  await openSwitcher(studio);
  const rowText = await studio.script(`${ROW} return row && row.innerText;`, [NAME]);
  assert.match(rowText, /Action Required \| HTTP/);
  assert.doesNotMatch(rowText, /Error:/);
  await keepScreenshot(studio, home, 'sdk-oauth-refused-switcher.png');
  // Connecting again with the token it still holds asks for the sign-in too.
  await studio.clickFound(`${ROW} return row && row.querySelector('[role=switch][aria-label=Connect]');`, [NAME]);
  await waitFor(async () => /Action Required \| HTTP/.test(await studio.script(`${ROW} return row && row.innerText;`, [NAME]) ?? ''),
    { timeoutMs: 60000, what: 'the reconnect to ask for the sign-in again' });
  await closeDialog(studio);
  assert.equal(await sidebarText(studio, 'sidebar-status'), 'Action Required');
  assert.ok(!(await studio.script('return document.body.innerText')).includes('Connection Failed'));

  await openPage('Authentication', AUTH_HEADING);
  await waitForBadge('Action Required');
  assert.deepEqual(await cardBadges(), ['JWT', 'Action Required']);
  assert.ok(!(await studio.script('return document.body.innerText')).includes('Active Authorized Session'));
  // The card says the session was refused, not that the sign-in before it worked.
  await openAuthCard(studio, NAME);
  await studio.waitForElement('[data-testid=session-refused]');
  assert.equal(await cardStatus(studio, NAME), '');
});

test('signing in again from its button registers a new client and ends in a working tool call', async () => {
  await openPage('Tools', 'Tool Configuration');
  await studio.clickText('Sign In on the Authentication Page', { within: '[data-testid=sign-in-required]' });
  await studio.waitForText(AUTH_HEADING);
  await studio.waitForElement('[data-testid=session-refused]');
  await keepScreenshot(studio, home, 'sdk-oauth-sign-in-again.png');
  const before = opened().length;
  await studio.clickText('Authorize Session');
  await studio.waitForText('OAuth flow started in browser', { timeoutMs: 30000 });
  const address = (await waitFor(() => (opened().length > before ? opened() : null), { what: 'the authorization address' }))[before];
  const clientId = new URL(address).searchParams.get('client_id');
  assert.ok(clientId && clientId !== values.clientId, `a new client: ${clientId}`);

  const back = await browserReturn(address);
  const launched = await launchWith(binary, env, back.href);
  assert.equal(await studio.answerAlert(), `✅ Authorization successful! Token saved to ${NAME}.`);
  await waitForStatus(studio, 'Connected', { timeoutMs: 60000 });
  await waitForBadge('OAUTH');
  const result = await greet('Again');
  assert.notEqual(result.failed, 'true', result.json);
  assert.match(result.json, /Hello, Again!/);

  // The new code, client secret and token are nowhere in the output, the browser storage or a file either.
  const [tab] = (await tabsInSwitcher()).filter((t) => t.project.name === NAME);
  const stored = await studio.script('return JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage })');
  assert.notEqual(clientSecretOf(tab), values.clientSecret);
  assertNowhere({ 'second code': back.searchParams.get('code'), 'second client secret': clientSecretOf(tab), 'second token': tab.auth.jwtToken },
    { 'the output': studio.output, 'the second launch': launched, 'browser storage': stored });
});

test('the servers that asked for a sign-in first are in Recent after a restart, with no secret in the record', async () => {
  const stored = await studio.script('return localStorage.getItem("marrowdesk_recent_projects")');
  const paths = JSON.parse(stored).map((record) => record.path);
  assert.ok(paths.includes(`http://${NAME}`) && paths.includes('http://SDK Chosen'), stored);
  const [tab] = (await tabsInSwitcher()).filter((t) => t.project.name === NAME);
  assert.ok(!stored.includes(tab.auth.jwtToken) && !stored.includes(values.token), 'no token in the record');

  await studio.stop();
  await studio.start();
  await waitForSplashToGo(studio);
  await studio.clickFound(`return [...document.querySelectorAll('[data-testid=recent-project]')].find((r) => r.textContent.includes(arguments[0]));`, [NAME]);
  await waitForStatus(studio, 'Action Required', { timeoutMs: 60000 });
});

test('the strict variant, added in another spelling of its address, signs in with its canonical address as the resource', async () => {
  const strict = await startSdkOAuthServer({ strict: true });
  const { port } = new URL(strict.url);
  await addSdkServer('SDK Strict', `http://LOCALHOST:${port}/mcp/`);
  await openPage('Authentication', AUTH_HEADING);
  const address = await signInFromCard('SDK Strict');
  assert.equal(new URL(address).searchParams.get('resource'), strict.url);
  await launchWith(binary, env, (await browserReturn(address)).href);
  assert.equal(await studio.answerAlert(), '✅ Authorization successful! Token saved to SDK Strict.');
  await waitForStatus(studio, 'Connected', { timeoutMs: 60000 });
  const result = await greet('Strict');
  assert.notEqual(result.failed, 'true', result.json);
  assert.match(result.json, /Hello, Strict!/);
});
