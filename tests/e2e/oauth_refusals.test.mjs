// What the studio says when it does not sign in or send a credential: a server whose well-known
// metadata names another server (the reason, as the card's Discover gives it), a token endpoint
// that issues a token of a type other than bearer (refused, never sent), and a server that wants
// an API key header (the card and the refusal say where a key header goes, and that way works).
import assert from 'node:assert/strict';

import { startScopedMcpServer } from '../fixtures/oauth/scoped-mcp-server.mjs';
import {
  CARD_TOGGLE, addRefusedServer, authCardBadges, browserReturn, launchWith, openAuthCard, openAuthenticationPage, runTool, signInFromCard,
  signInStudioForFile, startProtectedServer,
} from './support/oauth_flow.mjs';
import { addHttpServer, fillHttpServerForm, startFixtureServer, switcherTabs, waitForStatus } from './support/project_shell.mjs';
import { keepScreenshot, waitFor } from './support/webdriver.mjs';

const signInWindow = signInStudioForFile('oauth-refusals');
const { studio, binary, env, opened, home, closers, test } = signInWindow;

// The tab named `name` once its connect has ended in a failure.
const failedTab = (name) => waitFor(async () => {
  const tab = (await switcherTabs(studio)).find((t) => t.project.name === name);
  return tab && !tab.isConnecting && tab.connectionError ? tab : null;
}, { timeoutMs: 60000, what: `the connect of ${name} to fail` });

const canvasError = () => studio.waitForElement('[data-testid=connection-error]', { timeoutMs: 30000 }).then((e) => studio.text(e));

test("a 401 with no metadata named, whose well-known document names another server, says so where the connect's text is shown", async () => {
  const other = 'http://localhost:19110/mcp';
  const mcp = await startScopedMcpServer();
  closers.push(mcp.close);
  mcp.serveMetadata({ resource: other, authorization_servers: ['http://127.0.0.1:1/tenant'] });
  mcp.protect({ metadataUrl: null });
  await addHttpServer(studio, 'Elsewhere', mcp.url);
  const tab = await failedTab('Elsewhere');
  const [first] = tab.connectionError.split('\n');
  assert.equal(first, `The protected-resource metadata is for ${other}, not for this server ${mcp.url}: a token issued for it would be for another server, so the studio does not sign in with it.`);
  assert.ok(mcp.requests.some((r) => r.path === '/.well-known/oauth-protected-resource/mcp'));
  assert.ok((await canvasError()).startsWith(first));
  await openAuthenticationPage(studio);
  assert.ok(!(await authCardBadges(studio, 'Elsewhere')).includes('Action Required'));
});

test('a token endpoint that issues a DPoP token: the return refuses it naming the type, and the server is sent no token', async () => {
  const dpop = await startProtectedServer({}, { tokenType: 'DPoP' });
  closers.push(dpop.close);
  await addRefusedServer(studio, 'Proofed', dpop.mcp.url);
  await openAuthenticationPage(studio);
  await launchWith(binary, env, (await browserReturn(await signInFromCard(studio, opened, 'Proofed'))).href);
  const refusal = 'The token endpoint issued a token of type "DPoP", which the studio does not use: it sends only bearer tokens. Nothing was saved.';
  assert.equal(await studio.answerAlert(), refusal);
  assert.equal(dpop.auth.tokens.size, 1);
  const tab = (await switcherTabs(studio)).find((t) => t.project.name === 'Proofed');
  assert.equal(tab.auth.jwtToken, undefined);
  assert.deepEqual(dpop.mcp.requests.filter((r) => r.authorization !== null), []);
});

const KEY = 'header-key-5d21';

test('a server that wants an API key header: the card and the refusal say the key set there goes only into tool calls, and the way that works', async () => {
  const url = await startFixtureServer('http_bearer/server.mjs', ['--token', KEY, '--header', 'X-API-Key']);
  await addHttpServer(studio, 'Keyed', url);
  const refused = await failedTab('Keyed');
  assert.match(refused.connectionError, /^The server asks for credentials \(HTTP 401\) and names no OAuth sign-in\./);
  assert.match(refused.connectionError, /remove it and add it again with that header under Custom Headers/);

  await openAuthenticationPage(studio);
  await openAuthCard(studio, 'Keyed');
  const hint = 'Sent with each tool call (as _meta.apiKey), not when connecting. A server that wants a key header to connect: remove it and add it again with that header under Custom Headers.';
  await studio.waitForText(hint);
  const keyField = `${CARD_TOGGLE} return card && card.querySelector('input[placeholder="Enter key..."]');`;
  await studio.type(await studio.findByScript(keyField, ['Keyed']), KEY);
  await studio.clickFound(`${CARD_TOGGLE} return card && card.querySelector('input[placeholder="Enter key..."]').form.querySelector('button[type=submit]');`, ['Keyed']);
  await waitFor(async () => (await authCardBadges(studio, 'Keyed'))?.includes('API KEY'), { what: 'the API KEY badge of Keyed' });
  await keepScreenshot(studio, home, 'oauth-api-key-hint.png');

  await studio.click('[data-testid=sidebar] a[href="/"]');
  await studio.clickText('Retry Connection');
  const again = await waitFor(async () => {
    const text = await canvasError();
    return text.includes('goes only into tool calls') ? text : null;
  }, { timeoutMs: 60000, what: 'the refusal after the key was set' });
  assert.match(again, /The API key set on the Authentication page goes only into tool calls, not into the connection\./);

  // The way it names works: the server added with the key as a custom header connects.
  await fillHttpServerForm(studio, 'Headed', url);
  await studio.clickText('Custom Headers', { within: '[role=dialog]' });
  await studio.clickText('Add Header', { within: '[role=dialog]' });
  await studio.type('[role=dialog] input[placeholder="Header-Name"]', 'X-API-Key');
  await studio.type('[role=dialog] input[placeholder="value"]', KEY);
  await studio.click('[role=dialog] form button[type=submit]');
  await waitForStatus(studio, 'Connected', { timeoutMs: 60000 });
  const whoami = await runTool(studio, 'whoami');
  assert.match(whoami.json, new RegExp(`token ending ${KEY.slice(-4)}`));
});
