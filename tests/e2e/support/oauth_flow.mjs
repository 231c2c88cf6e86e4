// Steps of an OAuth sign-in in the window that several tests take: the system browser played by a
// recording xdg-open, the authentication card's client and authorization steps, and the second
// launch that hands the return to the running studio.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before } from 'node:test';

import { startAuthServer } from '../../fixtures/oauth/auth-server.mjs';
import { startScopedMcpServer } from '../../fixtures/oauth/scoped-mcp-server.mjs';
import { addHttpServer, waitForStatus } from './project_shell.mjs';
import { Studio, exitCodeOf, privateHome, testWithScreenshots, waitFor, xdgOpenStub } from './webdriver.mjs';

// The home's environment with an xdg-open that records each address it is given; `opened()` reads them.
export function recordingBrowser(home) {
  const file = path.join(home.root, 'opened.txt');
  const PATH = xdgOpenStub(home, `printf '%s\\n' "$1" >> "$MD_OPENED_FILE"`);
  const opened = () => (existsSync(file) ? readFileSync(file, 'utf8').split('\n').filter(Boolean) : []);
  return { env: { ...home.env, PATH, MD_OPENED_FILE: file }, opened };
}

// A studio for the test file, its browser a recording one, started before the file's tests and
// stopped after them, when each function pushed on `closers` runs too. Answers the sign-in window
// (`studio`, `binary`, `env`, `opened`), `home`, `closers`, and `test`, keeping screenshots of
// failures named after `screenshots`.
export function signInStudioForFile(screenshots) {
  const binary = process.env.MARROWDESK_BINARY;
  const home = privateHome();
  const { env, opened } = recordingBrowser(home);
  const studio = new Studio({ binary, env });
  const closers = [];
  before(() => studio.start());
  after(async () => {
    await studio.stop();
    for (const close of closers) await close();
    await home.remove();
  });
  return { studio, binary, env, opened, home, closers, test: testWithScreenshots(studio, home, screenshots) };
}

// A scoped MCP server (`serverOptions`) whose metadata, on the origin of an authorization server
// of its own (`authOptions`), names it (or `resourceOf` its address); `close` ends both.
export async function startProtectedServer(serverOptions = {}, { resourceOf = (url) => url, ...authOptions } = {}) {
  const mcp = await startScopedMcpServer(serverOptions);
  const auth = await startAuthServer({ resourceExtra: { resource: resourceOf(mcp.url), scopes_supported: ['mcp:tools'] }, ...authOptions });
  mcp.protect({ tokenScopes: auth.tokenScopes, metadataUrl: `${auth.url}/.well-known/oauth-protected-resource/mcp` });
  return { mcp, auth, close: async () => { await mcp.close(); await auth.close(); } };
}

// Adds the HTTP server `name` at `url`, which refuses the connect and asks for a sign-in.
export async function addRefusedServer(studio, name, url) {
  await addHttpServer(studio, name, url);
  await waitForStatus(studio, 'Action Required', { timeoutMs: 60000 });
}

// The badges of the authentication card of the project named `name`; null without that card.
export const authCardBadges = (studio, name) => studio.script(`
  const card = [...document.querySelectorAll('[data-testid=auth-card]')].find((c) => c.textContent.includes(arguments[0]));
  return card ? [...card.querySelectorAll('[data-testid=auth-badges] > *')].map((b) => b.textContent) : null;`, [name]);

// From a discovered card (the one of the project named `name`, else the only one open): dynamic
// registration and the start of the authorization; answers the address the browser was asked to open.
export async function registerAndAuthorize(studio, opened, name = null) {
  const before = opened().length;
  const status = (text) => (name
    ? waitFor(async () => (await cardStatus(studio, name)) === text, { what: `"${text}" on the card of ${name}` })
    : studio.waitForText(text));
  if (name) await clickInCard(studio, name, 'Register Client');
  else await studio.clickText('Register Client');
  await status('✓ Client registered!');
  if (name) await clickInCard(studio, name, 'Authorize Session');
  else await studio.clickText('Authorize Session');
  await status('OAuth flow started in browser');
  const list = await waitFor(() => (opened().length > before ? opened() : null), { what: 'the authorization address to be opened' });
  return list[before];
}

// The second launch that the desktop makes of a link; answers its output.
export async function launchWith(binary, env, link) {
  const second = spawn(binary, [link], { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  second.stdout.on('data', (c) => { output += c; });
  second.stderr.on('data', (c) => { output += c; });
  const code = await exitCodeOf(second, { what: 'the launch with the link' });
  assert.equal(code, 0, output);
  return output;
}

// The script lines that find the authentication card of the project named `arguments[0]` and its
// header's toggle.
export const CARD_TOGGLE = `const card = [...document.querySelectorAll('[data-testid=auth-card]')].find((c) => c.textContent.includes(arguments[0]));
  const toggle = card && card.querySelector('button[aria-expanded]');`;

// Clicks the button reading `label` in the authentication card of the project named `name`.
export const clickInCard = (studio, name, label) =>
  studio.clickFound(`${CARD_TOGGLE} return card && [...card.querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[1]);`, [name, label]);

// The card's status line, '' while it has none.
export const cardStatus = (studio, name) =>
  studio.script(`${CARD_TOGGLE} return card ? card.querySelector('[data-testid=oauth-status]')?.textContent ?? '' : null;`, [name]);

// Opens the card of `name` on the authentication page unless it is open.
export async function openAuthCard(studio, name) {
  if ((await studio.script(`${CARD_TOGGLE} return toggle && toggle.getAttribute('aria-expanded');`, [name])) !== 'true') {
    await studio.clickFound(`${CARD_TOGGLE} return toggle;`, [name]);
  }
}

// On the authentication page: the refused tab's card (opened unless it is), from its discovery to
// the opened address.
export async function signInFromCard(studio, opened, name) {
  await waitFor(async () => (await authCardBadges(studio, name))?.includes('Action Required'),
    { timeoutMs: 60000, what: `the "Action Required" badge of ${name}` });
  await openAuthCard(studio, name);
  await studio.waitForText('The server refused the connection and named its OAuth metadata.');
  await clickInCard(studio, name, 'Discover Announced Endpoints');
  await waitFor(async () => (await cardStatus(studio, name)) === '✓ Discovery successful!', { what: `the discovery of ${name}` });
  return registerAndAuthorize(studio, opened, name);
}

export async function openAuthenticationPage(studio) {
  await studio.clickText('Authentication', { within: '[data-testid=sidebar]' });
  await studio.waitForText('Manage per-project security credentials, JWT tokens, and OAuth 2.1 identity providers.');
}

// The two steps below take a sign-in's window: `studio`, the `binary` and `env` of its second
// launch, and `opened`, the addresses its browser was asked to open.

// "Authorize Session" on the card of `name` that asks for a sign-in; answers the address the
// browser was asked to open.
export async function authorizeAgain({ studio, opened }, name) {
  await openAuthenticationPage(studio);
  await waitFor(async () => (await authCardBadges(studio, name))?.includes('Action Required'), { what: `${name} to ask for a sign-in` });
  await openAuthCard(studio, name);
  return authorizeFromCard({ studio, opened }, name);
}

// "Authorize Session" on the open card of `name`; answers the address the browser was asked to open.
export async function authorizeFromCard({ studio, opened }, name) {
  const before = opened().length;
  await clickInCard(studio, name, 'Authorize Session');
  const list = await waitFor(() => (opened().length > before ? opened() : null), { timeoutMs: 30000, what: 'the authorization address' });
  return list[before];
}

// The browser's step and the second launch with the return, up to the connect of `mcp` with the
// newest token of `auth` (`connected`: to its end as connected).
export async function finishSignIn({ studio, binary, env }, address, name, { mcp, auth }, { connected = true } = {}) {
  const back = await browserReturn(address);
  await launchWith(binary, env, back.href);
  assert.equal(await studio.answerAlert(), `✅ Authorization successful! Token saved to ${name}.`);
  const token = [...auth.tokens].at(-1);
  await waitFor(() => mcp.requests.some((r) => r.authorization === `Bearer ${token}` && r.body.includes('"initialize"')),
    { timeoutMs: 60000, what: 'the connect with the new token' });
  await waitForStatus(studio, connected ? 'Connected' : 'Action Required', { timeoutMs: 60000 });
}

// The browser's step: the authorization server answers with its redirect at once.
export async function browserReturn(address) {
  const answer = await fetch(address, { redirect: 'manual' });
  assert.equal(answer.status, 302);
  return new URL(answer.headers.get('location'));
}

// Runs the tool `name` of the active tab on the tools page with the text fields given; answers
// the result box (whether it is marked failed, and its JSON).
export async function runTool(studio, name, fields = {}) {
  await studio.clickText('Tools', { within: '[data-testid=sidebar]' });
  // The page opens on the list or on a tool's view (kept over a reconnect): a view goes back to the list.
  const page = await waitFor(() => studio.script(`if (document.querySelector('[data-testid=tool-view]')) return 'view';
    return [...document.querySelectorAll('h1')].some((h) => h.textContent === 'Tool Configuration') ? 'list' : null;`),
  { timeoutMs: 30000, what: 'the tools page' });
  if (page === 'view') await studio.clickText('← Back to Tools');
  await studio.waitForText('Tool Configuration');
  await studio.click(`[data-testid=tool-row][data-tool="${name}"]`, { timeoutMs: 30000 });
  for (const [field, value] of Object.entries(fields)) await studio.type(`[data-testid=tool-form] [name=${field}]`, value, { clear: true });
  await studio.clickText('Execute Tool');
  return waitFor(() => studio.script(`const box = document.querySelector('[data-testid=tool-result]');
    if (!box || box.querySelector('[data-testid=tool-duration]') === null) return null;
    return { failed: box.dataset.failed, json: box.querySelector('[data-testid=tool-result-json]').textContent };`),
  { timeoutMs: 30000, what: 'the result box' });
}
