// Server authentication in the real window: an OAuth 2.1 flow against the loopback authorization
// server for a protected stdio server, with the system browser played by a recording xdg-open and
// the return handed over as a second launch; a forged return; a bearer token for an HTTP server; a
// project that announces its discovery server by a log line only.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { startAuthServer } from '../fixtures/oauth/auth-server.mjs';
import {
  authCardBadges, browserReturn, clickInCard, launchWith, openAuthCard, recordingBrowser, registerAndAuthorize, runTool,
} from './support/oauth_flow.mjs';
import { chooseHttpTransport, copyFixtureProject, openOtherProjectForm, startBearerServer, waitForStatus } from './support/project_shell.mjs';
import { Studio, keepScreenshot, privateHome, waitFor } from './support/webdriver.mjs';

const binary = process.env.MARROWDESK_BINARY;
const here = path.dirname(fileURLToPath(import.meta.url));
const PROTECTED_SERVER = path.resolve(here, '../fixtures/oauth/protected-mcp-server.mjs');
const BEARER = 'fixture-bearer-5c1e';

const home = privateHome();
const tokenFile = path.join(home.root, 'tokens.json');
// The system browser: the address the studio opens is recorded, nothing is started.
const { env, opened } = recordingBrowser(home);
const studio = new Studio({ binary, env });
let authServer;

before(async () => {
  authServer = await startAuthServer({ tokenFile });
  await studio.start();
});

after(async () => {
  await studio.stop();
  await authServer?.close();
  await home.remove();
});
// Its own hook ends it after the studio has stopped.
const bearerUrl = await startBearerServer(BEARER);

const tokenRequests = () => authServer.requests.filter((r) => r.path === '/token');
const cardBadges = (name) => authCardBadges(studio, name);

async function addOtherServer(fill) {
  await openOtherProjectForm(studio);
  await fill();
  await studio.click('[role=dialog] form button[type=submit]');
  await studio.waitForElement('[data-testid=sidebar]');
  await waitForStatus(studio, 'Connected', { timeoutMs: 60000 });
}

// The sidebar's link changes the page in place: the document, and with it the open tabs, stay.
async function openAuthenticationPage() {
  await studio.script('window.__sameDocument = true');
  await studio.clickText('Authentication', { within: '[data-testid=sidebar]' });
  await studio.waitForText('Manage per-project security credentials, JWT tokens, and OAuth 2.1 identity providers.');
  assert.equal(await studio.script('return window.__sameDocument === true && location.pathname'), '/auth/');
}

let genuineReturn;
const launchOutputs = [];

test('the protected server is connected from the add-server dialog and OAuth is set up on the authentication page', async () => {
  await addOtherServer(async () => {
    await studio.type('input[placeholder="e.g. My Custom Server"]', 'Protected');
    await studio.type('input[placeholder="uvx mcp-server-name"]', `node ${PROTECTED_SERVER} --token-file ${tokenFile}`);
  });
  await openAuthenticationPage();
  await studio.waitForText('1 PROJECTS FOUND');
  assert.equal(await studio.text('[data-testid=redirect-uri]'), 'marrowdesk://oauth/callback');
  await studio.clickText('Protected', { within: '[data-testid=auth-card]' });
  await studio.type('input[placeholder="Discovery URL (e.g., http://localhost:3005)"]', `${authServer.url}/mcp`, { clear: true });
  await studio.clickText('Discover');
  await studio.waitForText('✓ Discovery successful!');
  const address = await registerAndAuthorize(studio, opened);
  const asked = new URL(address);
  assert.equal(`${asked.origin}${asked.pathname}`, `${authServer.url}/authorize`);
  assert.equal(asked.searchParams.get('redirect_uri'), 'marrowdesk://oauth/callback');
  assert.equal(asked.searchParams.get('code_challenge_method'), 'S256');
  // The browser's step: the authorization server answers with its redirect at once.
  const answer = await fetch(address, { redirect: 'manual' });
  assert.equal(answer.status, 302);
  genuineReturn = new URL(answer.headers.get('location'));
  assert.equal(`${genuineReturn.protocol}//${genuineReturn.host}${genuineReturn.pathname}`, 'marrowdesk://oauth/callback');
});

test('a return with a forged state is refused before any token request', async () => {
  const forged = new URL(genuineReturn.href);
  forged.searchParams.set('state', 'forged-state-0000');
  launchOutputs.push(await launchWith(binary, env, forged.href));
  assert.equal(await studio.answerAlert(), 'Invalid state parameter. Please try again.');
  assert.deepEqual(tokenRequests(), []);
  assert.deepEqual(await cardBadges('Protected'), []);
});

test('the genuine return is exchanged once, the tab shows OAUTH, and the protected tool accepts the token', async () => {
  launchOutputs.push(await launchWith(binary, env, genuineReturn.href));
  assert.equal(await studio.answerAlert(), '✅ Authorization successful! Token saved to Protected.');
  await waitFor(async () => (await cardBadges('Protected'))?.includes('OAUTH'), { what: 'the OAUTH badge' });
  assert.deepEqual(await cardBadges('Protected'), ['JWT', 'OAUTH']);
  assert.match(await studio.text('[data-testid=oauth-token-preview]'), /^.{0,4}\.\.\.$/);
  await keepScreenshot(studio, home, 'authentication-oauth.png');
  assert.equal(tokenRequests().length, 1);
  assert.equal(authServer.tokens.size, 1);
  const [token] = authServer.tokens;

  const connections = (await studio.invoke('mcp_list_connections')).ok;
  const connection = connections.find((c) => c.name === 'Protected');
  assert.ok(connection, JSON.stringify(connections));
  const send = async (method, params, id) => {
    const reply = await studio.invoke('mcp_send_message', { connectionId: connection.id, method, params, id });
    assert.ok(reply.ok, reply.failed);
    return typeof reply.ok === 'string' ? JSON.parse(reply.ok) : reply.ok;
  };
  const listed = await send('tools/list', {}, 9001);
  assert.deepEqual(listed.result.tools.map((t) => t.name), ['protected_echo']);
  const call = (meta, id) => send('tools/call', { name: 'protected_echo', arguments: { message: 'hi', ...(meta ? { _meta: meta } : {}) } }, id);
  assert.equal((await call(null, 9002)).result.isError, true);
  assert.deepEqual((await call({ jwtToken: token, token }, 9003)).result, { content: [{ type: 'text', text: 'authorized: hi' }] });

  // Neither the studio nor the launches printed the flow's values, and no value went to plain storage.
  const exchange = new URLSearchParams(tokenRequests()[0].body);
  const values = {
    code: genuineReturn.searchParams.get('code'),
    state: genuineReturn.searchParams.get('state'),
    verifier: exchange.get('code_verifier'),
    token,
  };
  const stored = await studio.script('return JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage })');
  for (const [name, value] of Object.entries(values)) {
    assert.ok(value, name);
    for (const text of [studio.output, ...launchOutputs]) assert.ok(!text.includes(value), `the ${name} in the output`);
    assert.ok(!stored.includes(value), `the ${name} in browser storage`);
  }
});

test('a bearer token is saved for an HTTP server and never shown', async () => {
  await addOtherServer(async () => {
    await studio.type('input[placeholder="e.g. My Custom Server"]', 'Bearer HTTP');
    await chooseHttpTransport(studio);
    await studio.type('input[placeholder="http://localhost:3000/mcp"]', bearerUrl);
    await studio.clickText('Authentication', { within: '[role=dialog]' });
    await studio.clickText('Bearer Token', { within: '[role=radiogroup]' });
    await studio.type('input[placeholder="Enter bearer token..."]', BEARER);
  });
  await openAuthenticationPage();
  await studio.waitForText('2 PROJECTS FOUND');
  assert.deepEqual(await cardBadges('Bearer HTTP'), []);
  await studio.clickText('Bearer HTTP', { within: '[data-testid=auth-card]:last-child' });
  const field = 'input[placeholder="Paste token..."]';
  await studio.type(field, '  page-bearer-7f3a  ');
  await studio.clickText('SET', { within: '[data-testid=auth-card]:last-child' });
  await waitFor(async () => (await cardBadges('Bearer HTTP'))?.includes('JWT'), { what: 'the JWT badge' });
  assert.equal(await studio.property('[data-testid=auth-card]:last-child input[type=password]', 'value'), '');
  assert.equal(await studio.property('[data-testid=auth-card]:last-child input[type=password]', 'placeholder'), '••••••••••••••••');
  const page = await studio.script('return document.body.innerText + JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage })');
  assert.ok(!page.includes('page-bearer-7f3a'));
  assert.ok(!studio.output.includes('page-bearer-7f3a'));
  // The protected project's token stays where it was.
  assert.deepEqual(await cardBadges('Protected'), ['JWT', 'OAUTH']);
});

test('a project that announces its discovery server by a log line signs in with metadata naming its /mcp address', async () => {
  // The authorization server on the announced port: its metadata names http://localhost:PORT/mcp.
  const announced = await startAuthServer({ host: 'localhost', issuerPath: '' });
  const { port } = new URL(announced.url);
  const folder = copyFixtureProject(path.join(home.root, 'announcing'));
  writeFileSync(path.join(folder, '.env'), `FIXTURE_OAUTH_LOG_PORT=${port}\n`);
  try {
    await studio.click('[data-testid=project-switcher-trigger]');
    await studio.clickText('Add New Project');
    await studio.clickText('Zandor Project');
    await studio.clickText('announcing', { within: '[role=dialog]' });
    await studio.clickText('Open Project');
    await waitForStatus(studio, 'Connected', { timeoutMs: 90000 });
    await openAuthenticationPage();
    await waitFor(async () => (await cardBadges('announcing'))?.includes('Action Required'), { timeoutMs: 30000, what: 'the announced discovery' });
    await openAuthCard(studio, 'announcing');
    await studio.waitForText('The server announced its OAuth endpoints.');
    await clickInCard(studio, 'announcing', 'Discover Announced Endpoints');
    await studio.waitForText('✓ Discovery successful!');
    const address = await registerAndAuthorize(studio, opened);
    assert.equal(new URL(address).searchParams.get('resource'), `http://localhost:${port}/mcp`);

    launchOutputs.push(await launchWith(binary, env, (await browserReturn(address)).href));
    assert.equal(await studio.answerAlert(), '✅ Authorization successful! Token saved to announcing.');
    const [token] = announced.tokens;
    assert.ok(token);
    const [exchange] = announced.requests.filter((r) => r.path === '/token');
    assert.equal(new URLSearchParams(exchange.body).get('resource'), `http://localhost:${port}/mcp`);
    // The project's tools get the token with their calls.
    const whoami = await runTool(studio, 'whoami');
    assert.equal(JSON.parse(JSON.parse(whoami.json).content[0].text).meta.token, token);
  } finally {
    await announced.close();
  }
});
