// Signing in to loopback HTTP servers whose metadata and scopes test the studio: one whose
// protected-resource metadata names another server (refused before anything is registered or
// opened), one whose metadata lives on another origin and names it (signs in), and servers that
// refuse a call, or the connect itself, for want of scope (a second sign-in asks for more; one
// whose authorization server never grants it stops after that sign-in).
import assert from 'node:assert/strict';

import { startAuthServer } from '../fixtures/oauth/auth-server.mjs';
import { startScopedMcpServer } from '../fixtures/oauth/scoped-mcp-server.mjs';
import {
  CARD_TOGGLE, addRefusedServer, authCardBadges, authorizeAgain as authorizeAgainIn, cardStatus as cardStatusOf, clickInCard, finishSignIn as finishSignInIn, openAuthCard,
  openAuthenticationPage as openAuthenticationPageOf, runTool, signInFromCard, signInStudioForFile, startProtectedServer,
} from './support/oauth_flow.mjs';
import { sidebarText } from './support/project_shell.mjs';
import { keepScreenshot, waitFor } from './support/webdriver.mjs';

const signInWindow = signInStudioForFile('oauth-resource-scope');
const { studio, opened, home, closers, test } = signInWindow;

const metadataOf = (auth) => `${auth.url}/.well-known/oauth-protected-resource/mcp`;

async function protectedServer(serverOptions = {}, authOptions = {}) {
  const server = await startProtectedServer(serverOptions, authOptions);
  closers.push(server.close);
  return server;
}

const addHttpServer = (name, url) => addRefusedServer(studio, name, url);

const openAuthenticationPage = () => openAuthenticationPageOf(studio);

const inCard = (name, body) => studio.script(`${CARD_TOGGLE} return card && (${body});`, [name]);
const cardStatus = (name) => cardStatusOf(studio, name);

// On the authentication page: the discovery of the refused tab `name` from what its refusal named;
// answers the card's status line once the discovery has ended.
async function discoverFromCard(name) {
  await openAuthenticationPage();
  await waitFor(async () => (await authCardBadges(studio, name))?.includes('Action Required'), { what: `the card of ${name} to ask for a sign-in` });
  await openAuthCard(studio, name);
  await clickInCard(studio, name, 'Discover Announced Endpoints');
  return waitFor(async () => ((await cardStatus(name)) || null), { what: 'the discovery to end' });
}

// Nothing was registered or opened for the card of `name`, and its server `mcp` got no token.
async function assertNothingStarted(name, mcp, openedBefore) {
  assert.deepEqual(opened().slice(openedBefore), []);
  assert.ok(mcp.requests.length > 0);
  assert.deepEqual(mcp.requests.filter((r) => r.authorization !== null), []);
  assert.equal(await inCard(name, `[...card.querySelectorAll('button')].some((b) => /Register Client|Authorize Session/.test(b.textContent))`), false);
}

const finishSignIn = (...steps) => finishSignInIn(signInWindow, ...steps);
const authorizeAgain = (name) => authorizeAgainIn(signInWindow, name);

// The sign-ins the browser was asked to open at `auth`.
const signIns = (auth) => opened().filter((address) => address.startsWith(`${auth.url}/authorize?`));
const stepUpNotice = () => studio.script(`return document.querySelector('[data-testid=scope-step-up]')?.textContent ?? null`);

test('metadata that names another server is refused with both addresses, before anything is registered, opened or sent', async () => {
  const other = await startAuthServer();
  const hostile = await startScopedMcpServer();
  hostile.protect({ metadataUrl: metadataOf(other) });
  closers.push(hostile.close, other.close);

  await addHttpServer('Hostile', hostile.url);
  const status = await discoverFromCard('Hostile');
  assert.match(status, /^Discovery failed: /);
  assert.ok(status.includes(`${other.url}/mcp`) && status.includes(hostile.url), status);
  await keepScreenshot(studio, home, 'oauth-resource-refused.png');

  assert.deepEqual([...new Set(other.requests.map((r) => r.path))], ['/.well-known/oauth-protected-resource/mcp']);
  await assertNothingStarted('Hostile', hostile, 0);
});

test('metadata of a sibling path of the server is refused too, before anything is registered or opened', async () => {
  // The server is at /mcp; the document is for /other on its origin.
  const sibling = await protectedServer({}, { resourceOf: (url) => `${new URL(url).origin}/other` });
  const { origin } = new URL(sibling.mcp.url);
  const before = opened().length;
  await addHttpServer('Sibling', sibling.mcp.url);
  const status = await discoverFromCard('Sibling');
  assert.ok(status.startsWith('Discovery failed: ') && status.includes(`${origin}/other`) && status.includes(sibling.mcp.url), status);
  await assertNothingStarted('Sibling', sibling.mcp, before);
});

test('authorization-server metadata that claims another issuer is refused with both addresses; nothing is registered or opened', async () => {
  const spoofed = await protectedServer({}, { serverExtra: { issuer: 'https://accounts.example.com' } });
  const before = opened().length;
  await addHttpServer('Spoofed', spoofed.mcp.url);
  const status = await discoverFromCard('Spoofed');
  assert.match(status, /^Discovery failed: /);
  assert.ok(status.includes('https://accounts.example.com') && status.includes(`${spoofed.auth.url}/tenant`), status);
  await keepScreenshot(studio, home, 'oauth-issuer-refused.png');
  assert.deepEqual([...new Set(spoofed.auth.requests.map((r) => r.path))].filter((p) => !p.startsWith('/.well-known/')), []);
  assert.equal(await inCard('Spoofed', `card.querySelector('[data-testid=oauth-authorization-server]') !== null`), false);
  await assertNothingStarted('Spoofed', spoofed.mcp, before);
});

test('metadata naming the server\'s origin signs in to a server at /mcp added as typed; its canonical address is the resource at both endpoints', async () => {
  const rooted = await protectedServer({}, { resourceOf: (url) => new URL(url).origin });
  const { auth } = rooted;
  const { port } = new URL(rooted.mcp.url);
  await addHttpServer('Rooted', `http://LOCALHOST:${port}/mcp/`);
  await openAuthenticationPage();
  const address = await signInFromCard(studio, opened, 'Rooted');
  const canonical = `http://localhost:${port}/mcp`;
  assert.equal(new URL(address).searchParams.get('resource'), canonical);
  assert.equal(await inCard('Rooted', `card.querySelector('[data-testid=oauth-resource]').textContent`), canonical);
  await finishSignIn(address, 'Rooted', rooted);
  const [exchange] = auth.requests.filter((r) => r.path === '/token');
  assert.equal(new URLSearchParams(exchange.body).get('resource'), canonical);
  const read = await runTool(studio, 'read_note');
  assert.notEqual(read.failed, 'true', read.json);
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
