// Returns of a sign-in that find its flow's tab gone or its values expired: a closed tab's token
// is never saved into a tab of another server (nothing is exchanged, and the studio says the
// sign-in's project is no longer open), a tab of the same server may take it; a return after the
// pending values expired, or after a restart, says so instead of naming a missing client.
import assert from 'node:assert/strict';

import {
  addRefusedServer as addRefusedServerTo, authCardBadges, browserReturn, cardStatus, finishSignIn, launchWith, openAuthCard, openAuthenticationPage, signInFromCard,
  signInStudioForFile, startProtectedServer,
} from './support/oauth_flow.mjs';
import { closeDialog, openSwitcher, switcherTabs, waitForSplashToGo } from './support/project_shell.mjs';
import { keepScreenshot, waitFor } from './support/webdriver.mjs';

const signInWindow = signInStudioForFile('oauth-returns');
const { studio, binary, env, opened, home, closers, test } = signInWindow;

const CLOSED = "The sign-in's project is no longer open: nothing was exchanged or saved. Open the project and sign in again from its card.";
const EXPIRED = 'The sign-in expired: start it again.';

async function protectedServer() {
  const server = await startProtectedServer();
  closers.push(server.close);
  return server;
}

const addRefusedServer = (name, url) => addRefusedServerTo(studio, name, url);

async function removeTab(name) {
  await openSwitcher(studio);
  const rows = (await studio.findAll('[data-testid=project-row]')).length;
  await studio.clickFound(`const row = [...document.querySelectorAll('[data-testid=project-row]')].find((r) => r.textContent.includes(arguments[0]));
    return row && row.querySelector('[aria-label="Disconnect and remove project"]');`, [name]);
  await waitFor(async () => (await studio.findAll('[data-testid=project-row]')).length === rows - 1, { what: `the row of ${name} to go` });
  await closeDialog(studio);
}

const tokenRequests = (auth) => auth.requests.filter((r) => r.path === '/token');
const tabNamed = async (name) => (await switcherTabs(studio)).find((t) => t.project.name === name);

let twice;
let twiceToken;

test("a closed tab's return, with only a tab of another server open, exchanges nothing, saves nothing and says why", async () => {
  twice = await protectedServer();
  await addRefusedServer('Twice', twice.mcp.url);
  await openAuthenticationPage(studio);
  await finishSignIn(signInWindow, await signInFromCard(studio, opened, 'Twice'), 'Twice', twice);
  twiceToken = (await tabNamed('Twice')).auth.jwtToken;

  const gone = await protectedServer();
  await addRefusedServer('Gone', gone.mcp.url);
  await openAuthenticationPage(studio);
  const back = await browserReturn(await signInFromCard(studio, opened, 'Gone'));
  await removeTab('Gone');
  const requestsBefore = twice.mcp.requests.length;

  await launchWith(binary, env, back.href);
  assert.equal(await studio.answerAlert(), CLOSED);
  assert.equal(await studio.script('return Boolean(document.querySelector("[role=dialog]"))'), false);
  assert.deepEqual(tokenRequests(gone.auth), []);
  assert.equal(gone.auth.tokens.size, 0);
  const kept = await tabNamed('Twice');
  assert.equal(kept.auth.jwtToken, twiceToken);
  assert.ok(kept.isConnected);
  // Twice's server was sent nothing new with another token.
  assert.deepEqual(twice.mcp.requests.slice(requestsBefore).filter((r) => r.authorization && r.authorization !== `Bearer ${twiceToken}`), []);
});

test("a closed tab's return is offered only to the tabs of its server, shown by the server's address, and saved to the one chosen", async () => {
  const shared = await protectedServer();
  await addRefusedServer('Closing', shared.mcp.url);
  await addRefusedServer('Taker', shared.mcp.url);
  await openAuthenticationPage(studio);
  // The card shows the server's address, not the tab's key.
  await openAuthCard(studio, 'Taker');
  const header = await studio.script(`const card = [...document.querySelectorAll('[data-testid=auth-card]')].find((c) => c.textContent.includes('Taker'));
    return card.querySelector('button[aria-expanded]').innerText;`);
  assert.ok(header.includes(shared.mcp.url) && !header.includes('http://Taker'), header);
  const back = await browserReturn(await signInFromCard(studio, opened, 'Closing'));
  await removeTab('Closing');

  await launchWith(binary, env, back.href);
  await studio.waitForText('OAuth Token Received');
  const choices = await studio.script(`return [...document.querySelectorAll('[role=dialog] [role=radiogroup] label')].map((l) => l.innerText.replace(/\\s+/g, ' ').trim())`);
  assert.deepEqual(choices, [`Taker ${shared.mcp.url}`]);
  await keepScreenshot(studio, home, 'oauth-return-offered-to-its-server.png');
  await studio.clickText('Taker', { within: '[role=dialog] [role=radiogroup]' });
  await studio.clickText('Save Token', { within: '[role=dialog]' });
  assert.equal(await studio.answerAlert(), '✅ Token saved to Taker');
  const [token] = shared.auth.tokens;
  await waitFor(() => shared.mcp.requests.some((r) => r.authorization === `Bearer ${token}` && r.body.includes('"initialize"')),
    { timeoutMs: 60000, what: 'Taker to connect with the token' });
  assert.equal((await tabNamed('Twice')).auth.jwtToken, twiceToken);
});

test('a return after the pending values expired says the sign-in expired, on its card too, and sends nothing', async () => {
  const late = await protectedServer();
  await addRefusedServer('Late', late.mcp.url);
  await openAuthenticationPage(studio);
  const back = await browserReturn(await signInFromCard(studio, opened, 'Late'));
  assert.equal(await cardStatus(studio, 'Late'), 'OAuth flow started in browser');
  // The page's clock moves on past the ten minutes the values are kept.
  await studio.script('window.__realDateNow ??= Date.now.bind(Date); Date.now = () => window.__realDateNow() + 615000;');
  try {
    await launchWith(binary, env, back.href);
    assert.equal(await studio.answerAlert(), EXPIRED);
    await waitFor(async () => (await cardStatus(studio, 'Late')) === EXPIRED, { what: 'the card to say the sign-in expired' });
  } finally {
    await studio.script('if (window.__realDateNow) Date.now = window.__realDateNow;');
  }
  assert.deepEqual(tokenRequests(late.auth), []);
  assert.ok((await authCardBadges(studio, 'Late')).includes('Action Required'));
});

test("a return after a restart, its flow's tab no longer open, says the sign-in's project is no longer open", async () => {
  const before = await protectedServer();
  await addRefusedServer('Restarted', before.mcp.url);
  await openAuthenticationPage(studio);
  const back = await browserReturn(await signInFromCard(studio, opened, 'Restarted'));
  await studio.stop();
  await studio.start();
  await waitForSplashToGo(studio);
  await launchWith(binary, env, back.href);
  assert.equal(await studio.answerAlert(), CLOSED);
  assert.deepEqual(tokenRequests(before.auth), []);
});
