// Signing in to loopback HTTP servers whose metadata and scopes test the studio: one whose
// protected-resource metadata names another server (refused before anything is registered or
// opened), one whose metadata lives on another origin and names it (signs in), and servers that
// refuse a call, or the connect itself, for want of scope (a second sign-in asks for more; one
// whose authorization server never grants it stops after that sign-in).
import assert from 'node:assert/strict';
import { after, before } from 'node:test';

import { startAuthServer } from '../fixtures/oauth/auth-server.mjs';
import { startScopedMcpServer } from '../fixtures/oauth/scoped-mcp-server.mjs';
import {
  CARD_TOGGLE, authCardBadges, browserReturn, launchWith, openAuthCard, recordingBrowser, runTool, signInFromCard,
} from './support/oauth_flow.mjs';
import { chooseHttpTransport, openOtherProjectForm, sidebarText, waitForStatus } from './support/project_shell.mjs';
import { Studio, keepScreenshot, privateHome, testWithScreenshots, waitFor } from './support/webdriver.mjs';

const binary = process.env.MARROWDESK_BINARY;
const home = privateHome();
const { env, opened } = recordingBrowser(home);
const studio = new Studio({ binary, env });
const test = testWithScreenshots(studio, home, 'oauth-resource-scope');
const closers = [];

before(() => studio.start());
after(async () => {
  await studio.stop();
  for (const close of closers) await close();
  await home.remove();
});

const metadataOf = (auth) => `${auth.url}/.well-known/oauth-protected-resource/mcp`;

// A scoped MCP server whose metadata, on the origin of an authorization server of its own, names it.
async function protectedServer(serverOptions = {}, authOptions = {}) {
  const mcp = await startScopedMcpServer(serverOptions);
  const auth = await startAuthServer({ resourceExtra: { resource: mcp.url, scopes_supported: ['mcp:tools'] }, ...authOptions });
  mcp.protect({ tokenScopes: auth.tokenScopes, metadataUrl: metadataOf(auth) });
  closers.push(mcp.close, auth.close);
  return { mcp, auth };
}

async function addHttpServer(name, url) {
  await openOtherProjectForm(studio);
  await studio.type('input[placeholder="e.g. My Custom Server"]', name);
  await chooseHttpTransport(studio);
  await studio.type('input[placeholder="http://localhost:3000/mcp"]', url);
  await studio.click('[role=dialog] form button[type=submit]');
  await studio.waitForElement('[data-testid=sidebar]');
  await waitForStatus(studio, 'Action Required', { timeoutMs: 60000 });
}

async function openAuthenticationPage() {
  await studio.clickText('Authentication', { within: '[data-testid=sidebar]' });
  await studio.waitForText('Manage per-project security credentials, JWT tokens, and OAuth 2.1 identity providers.');
}

const inCard = (name, body) => studio.script(`${CARD_TOGGLE} return card && (${body});`, [name]);
const clickInCard = (name, label) =>
  studio.clickFound(`${CARD_TOGGLE} return card && [...card.querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[1]);`, [name, label]);
const cardStatus = (name) => inCard(name, `card.querySelector('[data-testid=oauth-status]')?.textContent ?? ''`);

// The browser's step and the second launch with the return, up to the connect with the new token
// (`connected`: to its end as connected).
async function finishSignIn(address, name, { mcp, auth }, { connected = true } = {}) {
  const back = await browserReturn(address);
  await launchWith(binary, env, back.href);
  assert.equal(await studio.answerAlert(), `✅ Authorization successful! Token saved to ${name}.`);
  const token = [...auth.tokens].at(-1);
  await waitFor(() => mcp.requests.some((r) => r.authorization === `Bearer ${token}` && r.body.includes('"initialize"')),
    { timeoutMs: 60000, what: 'the connect with the new token' });
  await waitForStatus(studio, connected ? 'Connected' : 'Action Required', { timeoutMs: 60000 });
}

// "Authorize Session" on the card of `name`; answers the address the browser was asked to open.
async function authorizeAgain(name) {
  await openAuthenticationPage();
  await waitFor(async () => (await authCardBadges(studio, name))?.includes('Action Required'), { what: `${name} to ask for a sign-in` });
  await openAuthCard(studio, name);
  const before = opened().length;
  await clickInCard(name, 'Authorize Session');
  const list = await waitFor(() => (opened().length > before ? opened() : null), { timeoutMs: 30000, what: 'the authorization address' });
  return list[before];
}

// The sign-ins the browser was asked to open at `auth`.
const signIns = (auth) => opened().filter((address) => address.startsWith(`${auth.url}/authorize?`));
const stepUpNotice = () => studio.script(`return document.querySelector('[data-testid=scope-step-up]')?.textContent ?? null`);

test('metadata that names another server is refused with both addresses, before anything is registered, opened or sent', async () => {
  const other = await startAuthServer();
  const hostile = await startScopedMcpServer();
  hostile.protect({ metadataUrl: metadataOf(other) });
  closers.push(hostile.close, other.close);

  await addHttpServer('Hostile', hostile.url);
  await openAuthenticationPage();
  await waitFor(async () => (await authCardBadges(studio, 'Hostile'))?.includes('Action Required'), { what: 'the card to ask for a sign-in' });
  await openAuthCard(studio, 'Hostile');
  await studio.clickText('Discover Announced Endpoints');
  const status = await waitFor(async () => ((await cardStatus('Hostile')) || null), { what: 'the discovery to end' });
  assert.match(status, /^Discovery failed: /);
  assert.ok(status.includes(`${other.url}/mcp`) && status.includes(hostile.url), status);
  await keepScreenshot(studio, home, 'oauth-resource-refused.png');

  assert.deepEqual([...new Set(other.requests.map((r) => r.path))], ['/.well-known/oauth-protected-resource/mcp']);
  assert.deepEqual(opened(), []);
  assert.ok(hostile.requests.length > 0);
  assert.deepEqual(hostile.requests.filter((r) => r.authorization !== null), []);
  assert.equal(await inCard('Hostile', `[...card.querySelectorAll('button')].some((b) => /Register Client|Authorize Session/.test(b.textContent))`), false);
});

let notes;

test('metadata on another origin that names the server signs in, for the server\'s own address', async () => {
  notes = await protectedServer();
  await addHttpServer('Notes', notes.mcp.url);
  await openAuthenticationPage();
  const address = await signInFromCard(studio, opened, 'Notes');
  const asked = new URL(address);
  assert.equal(`${asked.origin}${asked.pathname}`, `${notes.auth.url}/authorize`);
  assert.equal(asked.searchParams.get('resource'), notes.mcp.url);
  assert.equal(asked.searchParams.get('scope'), 'mcp:tools');
  // The card says whom the user signs in with, and for which server.
  assert.equal(await inCard('Notes', `card.querySelector('[data-testid=oauth-resource]').textContent`), notes.mcp.url);
  assert.equal(await inCard('Notes', `card.querySelector('[data-testid=oauth-authorization-server]').textContent`), `${notes.auth.url}/tenant`);

  await finishSignIn(address, 'Notes', notes);
  const [exchange] = notes.auth.requests.filter((r) => r.path === '/token');
  assert.equal(new URLSearchParams(exchange.body).get('resource'), notes.mcp.url);
  const read = await runTool(studio, 'read_note');
  assert.notEqual(read.failed, 'true', read.json);
});

test('a call refused for want of scope fails in its box, the tab stays connected, and a sign-in for more scope makes it work', async () => {
  const refused = await runTool(studio, 'write_note', { text: 'hello' });
  assert.equal(refused.failed, 'true');
  assert.match(refused.json, /insufficient_scope/);
  const notice = await waitFor(stepUpNotice, { what: 'the notice of the permission asked for' });
  assert.match(notice, /The server asks for more permission: mcp:write\./);
  await keepScreenshot(studio, home, 'oauth-scope-step-up.png');
  assert.equal(await sidebarText(studio, 'sidebar-status'), 'Connected');
  await studio.clickText('← Back to Tools');
  await waitFor(async () => (await studio.findAll('[data-testid=tool-row]')).length === 2, { what: 'the two tools to stay listed' });

  const address = await authorizeAgain('Notes');
  assert.equal(new URL(address).searchParams.get('scope'), 'mcp:tools mcp:write');
  await finishSignIn(address, 'Notes', notes);
  const written = await runTool(studio, 'write_note', { text: 'hello' });
  assert.notEqual(written.failed, 'true', written.json);
  assert.match(written.json, /written: hello/);
  assert.equal(await stepUpNotice(), null);
});

test('an authorization server that never grants the scope: one step-up, then a plain text and no further sign-in', async () => {
  const stubborn = await protectedServer({}, { grantableScopes: ['mcp:tools'] });
  await addHttpServer('Stubborn', stubborn.mcp.url);
  await openAuthenticationPage();
  await finishSignIn(await signInFromCard(studio, opened, 'Stubborn'), 'Stubborn', stubborn);
  assert.equal((await runTool(studio, 'write_note', { text: 'x' })).failed, 'true');
  const address = await authorizeAgain('Stubborn');
  assert.equal(new URL(address).searchParams.get('scope'), 'mcp:tools mcp:write');
  await finishSignIn(address, 'Stubborn', stubborn);

  assert.equal((await runTool(studio, 'write_note', { text: 'x' })).failed, 'true');
  const notice = await waitFor(async () => {
    const text = await stepUpNotice();
    return text && /again/.test(text) ? text : null;
  }, { what: 'the refusal after the step-up to be said' });
  assert.match(notice, /refused the token of the new sign-in for want of the permission mcp:write again/);
  assert.equal(await studio.script(`return [...document.querySelectorAll('[data-testid=scope-step-up] button')].length`), 0);
  assert.equal(await sidebarText(studio, 'sidebar-status'), 'Connected');
  await openAuthenticationPage();
  assert.ok(!(await authCardBadges(studio, 'Stubborn')).includes('Action Required'));
  assert.equal(signIns(stubborn.auth).length, 2);
});

test('a server whose initialize needs a scope the first sign-in did not ask for connects after one step-up', async () => {
  const strict = await protectedServer({ initializeScopes: ['mcp:tools', 'mcp:admin'] });
  await addHttpServer('Strict', strict.mcp.url);
  await openAuthenticationPage();
  // The token is refused at initialize for want of mcp:admin: the notice names it.
  await finishSignIn(await signInFromCard(studio, opened, 'Strict'), 'Strict', strict, { connected: false });
  await studio.clickText('Tools', { within: '[data-testid=sidebar]' });
  const notice = await studio.waitForElement('[data-testid=sign-in-required]', { timeoutMs: 30000 });
  assert.match(await studio.text(notice), /The server asks for more permission: mcp:admin\./);

  const address = await authorizeAgain('Strict');
  assert.equal(new URL(address).searchParams.get('scope'), 'mcp:tools mcp:admin');
  await finishSignIn(address, 'Strict', strict);
  const read = await runTool(studio, 'read_note');
  assert.notEqual(read.failed, 'true', read.json);
  assert.equal(signIns(strict.auth).length, 2);
});
