// Signing in where tabs and tokens meet: two tabs of one authorization server signing in at once
// (their returns in either order), a server whose 401 names no metadata (found at its well-known
// address), a call made with a token the server no longer takes (its form and values stay, and it
// runs after a sign-in started beside it), and a server added with a wrong bearer token, which
// has a card beside the connected tabs and takes the token set there at its next connect.
import assert from 'node:assert/strict';

import { startAuthServer } from '../fixtures/oauth/auth-server.mjs';
import { startScopedMcpServer } from '../fixtures/oauth/scoped-mcp-server.mjs';
import {
  addRefusedServer as addRefusedServerTo, authCardBadges, authorizeFromCard, browserReturn, cardStatus, clickInCard, launchWith, openAuthCard, openAuthenticationPage,
  registerAndAuthorize, runTool, signInFromCard, signInStudioForFile,
} from './support/oauth_flow.mjs';
import {
  closeDialog, fillHttpServerForm, openSwitcher, startBearerServer, switcherTabs, waitForStatus,
} from './support/project_shell.mjs';
import { keepScreenshot, waitFor } from './support/webdriver.mjs';

const signInWindow = signInStudioForFile('oauth-tabs-tokens');
const { studio, binary, env, opened, home, closers, test } = signInWindow;

const BEARER = 'page-given-bearer-91c4';
const bearerUrl = await startBearerServer(BEARER);
// One authorization server for every OAuth server below.
const auth = await startAuthServer();
closers.push(auth.close);

// A scoped MCP server whose own well-known address serves metadata that names it and `auth`; its
// challenge names that address, or no metadata at all (`named` false).
async function serverOfAuth({ named = true } = {}) {
  const mcp = await startScopedMcpServer({ toolScopes: { read_note: ['mcp:tools'], write_note: ['mcp:tools'] } });
  mcp.serveMetadata({ authorization_servers: [`${auth.url}/tenant`], scopes_supported: ['mcp:tools'] });
  mcp.protect({ tokenScopes: auth.tokenScopes, metadataUrl: named ? `${new URL(mcp.url).origin}/.well-known/oauth-protected-resource/mcp` : null });
  closers.push(mcp.close);
  return mcp;
}

const addRefusedServer = (name, url) => addRefusedServerTo(studio, name, url);

// The return of an authorization address, handed over as the desktop hands a link; answers the
// message the studio shows.
async function handBack(address) {
  await launchWith(binary, env, (await browserReturn(address)).href);
  return studio.answerAlert();
}

const signedInText = (name) => `✅ Authorization successful! Token saved to ${name}.`;
const connectedWith = (mcp, token) => mcp.requests.some((r) => r.authorization === `Bearer ${token}` && r.body.includes('"initialize"'));

// Once each named tab is connected to its server with a token of its own (none of `before`):
// answers the tokens by name.
async function eachConnectedWithItsOwnToken(servers, before = {}) {
  return waitFor(async () => {
    const tabs = await switcherTabs(studio);
    const tokens = {};
    for (const [name, mcp] of Object.entries(servers)) {
      const tab = tabs.find((t) => t.project.name === name);
      const token = tab?.auth.jwtToken;
      if (!tab?.isConnected || !token || token === before[name] || !connectedWith(mcp, token)) return null;
      tokens[name] = token;
    }
    return new Set(Object.values(tokens)).size === Object.keys(servers).length ? tokens : null;
  }, { timeoutMs: 60000, what: 'each tab to connect with its own token' });
}

const servers = {};

test('two tabs of one authorization server sign in at once: both returns, in either order, give each tab its own token', async () => {
  servers.Alpha = await serverOfAuth();
  servers.Beta = await serverOfAuth();
  await addRefusedServer('Alpha', servers.Alpha.url);
  await addRefusedServer('Beta', servers.Beta.url);
  await openAuthenticationPage(studio);
  const first = { Alpha: await signInFromCard(studio, opened, 'Alpha'), Beta: await signInFromCard(studio, opened, 'Beta') };
  assert.equal(await handBack(first.Alpha), signedInText('Alpha'));
  assert.equal(await handBack(first.Beta), signedInText('Beta'));
  const tokens = await eachConnectedWithItsOwnToken({ Alpha: servers.Alpha, Beta: servers.Beta });
  // Each card says how its own sign-in ended (the page was built afresh at the reconnects).
  for (const name of ['Alpha', 'Beta']) {
    await openAuthCard(studio, name);
    assert.equal(await cardStatus(studio, name), signedInText(name));
  }

  // Both again from their cards, the later return handed back first.
  const second = {};
  for (const name of ['Alpha', 'Beta']) {
    await openAuthCard(studio, name);
    second[name] = await authorizeFromCard(signInWindow, name);
  }
  assert.equal(await handBack(second.Beta), signedInText('Beta'));
  assert.equal(await handBack(second.Alpha), signedInText('Alpha'));
  await eachConnectedWithItsOwnToken({ Alpha: servers.Alpha, Beta: servers.Beta }, tokens);
  await keepScreenshot(studio, home, 'oauth-two-tabs-signed-in.png');
  assert.equal(auth.tokens.size, 4);
});

test('a server whose 401 names no metadata offers the sign-in found at its well-known address, and connects after it', async () => {
  servers.Quiet = await serverOfAuth({ named: false });
  await addRefusedServer('Quiet', servers.Quiet.url);
  assert.ok(servers.Quiet.requests.some((r) => r.method === 'GET' && r.path === '/.well-known/oauth-protected-resource/mcp'));
  await openAuthenticationPage(studio);
  await waitFor(async () => (await authCardBadges(studio, 'Quiet'))?.includes('Action Required'), { what: 'the card of Quiet to ask for a sign-in' });
  await openAuthCard(studio, 'Quiet');
  await studio.waitForText("The server refused the connection; its OAuth metadata is at its well-known address.");
  await clickInCard(studio, 'Quiet', 'Discover Announced Endpoints');
  await waitFor(async () => (await cardStatus(studio, 'Quiet')) === '✓ Discovery successful!', { what: 'the discovery of Quiet' });
  assert.equal(await handBack(await registerAndAuthorize(studio, opened, 'Quiet')), signedInText('Quiet'));
  await eachConnectedWithItsOwnToken({ Quiet: servers.Quiet });
});

const resultBox = () => studio.script(`const box = document.querySelector('[data-testid=tool-result]');
  return box && box.querySelector('[data-testid=tool-duration]') ? { failed: box.dataset.failed, json: box.querySelector('[data-testid=tool-result-json]').textContent } : null;`);
const fieldValue = () => studio.property('[data-testid=tool-form] [name=text]', 'value');

test('a call made with a token the server no longer takes keeps its form and values; signed in beside it, the same Execute works', async () => {
  const written = await runTool(studio, 'write_note', { text: 'kept words' });
  assert.notEqual(written.failed, 'true', written.json);
  const [quiet] = (await switcherTabs(studio)).filter((t) => t.project.name === 'Quiet');
  servers.Quiet.expire(quiet.auth.jwtToken);

  await studio.clickText('Execute Tool');
  const refused = await waitFor(async () => {
    const box = await resultBox();
    return box?.failed === 'true' ? box : null;
  }, { timeoutMs: 30000, what: 'the refusal in the result box' });
  assert.match(refused.json, /Token expired/);
  assert.equal(await fieldValue(), 'kept words');
  await waitForStatus(studio, 'Action Required', { timeoutMs: 60000 });
  await studio.waitForElement('[data-testid=tool-view] [data-testid=sign-in-again]');
  // The success of the sign-in whose token was refused is no longer said beside it.
  assert.equal(await studio.script(`return document.querySelector('[data-testid=sign-in-again-status]')?.textContent ?? null;`), null);
  await keepScreenshot(studio, home, 'oauth-expired-token-call.png');

  const before = opened().length;
  await studio.clickText('Sign In Again', { within: '[data-testid=sign-in-again]' });
  const address = await waitFor(() => opened()[before] ?? null, { timeoutMs: 30000, what: 'the sign-in to open' });
  assert.equal(await handBack(address), signedInText('Quiet'));
  await eachConnectedWithItsOwnToken({ Quiet: servers.Quiet }, { Quiet: quiet.auth.jwtToken });
  assert.equal(await fieldValue(), 'kept words');
  await studio.clickText('Execute Tool');
  const again = await waitFor(async () => {
    const box = await resultBox();
    return box && box.failed !== 'true' ? box : null;
  }, { timeoutMs: 30000, what: 'the call to work' });
  assert.match(again.json, /written: kept words/);
});

test('a server added with a wrong bearer token has a card beside the connected tabs; the token set there is sent at its next connect', async () => {
  await fillHttpServerForm(studio, 'Keyed', bearerUrl);
  await studio.clickText('Authentication', { within: '[role=dialog]' });
  await studio.clickText('Bearer Token', { within: '[role=radiogroup]' });
  await studio.type('input[placeholder="Enter bearer token..."]', 'wrong-token');
  await studio.click('[role=dialog] form button[type=submit]');
  const keyed = await waitFor(async () => {
    const tab = (await switcherTabs(studio)).find((t) => t.project.name === 'Keyed');
    return tab && !tab.isConnecting && tab.connectionError ? tab : null;
  }, { timeoutMs: 60000, what: 'the connect with the wrong token to fail' });
  assert.match(keyed.connectionError, /^The server refused the bearer token \(HTTP 401\)\. .*set the right token on the Authentication page/);

  await openAuthenticationPage(studio);
  await studio.waitForText('4 PROJECTS FOUND');
  await openAuthCard(studio, 'Keyed');
  await studio.type('[data-testid=auth-card]:last-child input[placeholder="Paste token..."]', BEARER);
  await clickInCard(studio, 'Keyed', 'SET');
  await waitFor(async () => (await authCardBadges(studio, 'Keyed'))?.includes('JWT'), { what: 'the JWT badge of Keyed' });

  await openSwitcher(studio);
  await studio.clickFound(`const row = [...document.querySelectorAll('[data-testid=project-row]')].find((r) => r.textContent.includes('Keyed'));
    return row && row.querySelector('[role=switch][aria-label=Connect]');`);
  await closeDialog(studio);
  await waitFor(async () => (await switcherTabs(studio)).find((t) => t.project.name === 'Keyed')?.isConnected, { timeoutMs: 60000, what: 'Keyed to connect' });
  const whoami = await runTool(studio, 'whoami');
  assert.match(whoami.json, new RegExp(`token ending ${BEARER.slice(-4)}`));
});
