// Signing in to a server refused at `initialize` while another OAuth server's tab is connected
// with its tools listed: whatever the tools page draws while the second tab is active (as the
// token arrives, when opened afresh, after a refresh) is that tab's own (nothing while its server
// still refuses the new token, its own tools once it connects), never the first server's.
import assert from 'node:assert/strict';

import {
  authorizeAgain, finishSignIn, openAuthenticationPage, signInFromCard, signInStudioForFile, startProtectedServer,
} from './support/oauth_flow.mjs';
import { addHttpServer, waitForStatus } from './support/project_shell.mjs';
import { framesDrawn, seenLists, toolCount, toolListLoads, toolRows, watchToolList } from './support/tool_list_watch.mjs';
import { keepScreenshot, waitFor } from './support/webdriver.mjs';

const signInWindow = signInStudioForFile('refused-tab-sign-in');
const { studio, opened, home, closers, test } = signInWindow;

const FIRST_TOOLS = Array.from({ length: 7 }, (_, i) => ({
  name: `first_tool_${i + 1}`, description: `Tool ${i + 1} of the first server`, inputSchema: { type: 'object', properties: {} },
}));

async function protectedServer(serverOptions) {
  const server = await startProtectedServer(serverOptions);
  closers.push(server.close);
  return server;
}

const openTools = async () => {
  await studio.clickText('Tools', { within: '[data-testid=sidebar]' });
  await studio.waitForText('Tool Configuration');
};

test('a tab refused at initialize lists none of the connected tab\'s tools through its sign-in, and its own once it connects', async () => {
  const first = await protectedServer({ tools: FIRST_TOOLS });
  await addHttpServer(studio, 'First', first.mcp.url);
  await waitForStatus(studio, 'Action Required', { timeoutMs: 60000 });
  await openAuthenticationPage(studio);
  await finishSignIn(signInWindow, await signInFromCard(studio, opened, 'First'), 'First', first);
  await openTools();
  await waitFor(async () => (await toolRows(studio)).length === 7, { what: "the first server's 7 tools" });

  // Refused with 403 at initialize without a token, and with the first sign-in's token too (its
  // initialize needs mcp:admin, which that sign-in does not ask for).
  const second = await protectedServer({ unknownTokenScope: 'mcp:tools', initializeScopes: ['mcp:tools', 'mcp:admin'] });
  await addHttpServer(studio, 'Second', second.mcp.url);
  await waitForStatus(studio, 'Action Required', { timeoutMs: 60000 });
  assert.ok(second.mcp.requests.some((r) => r.authorization === null && r.body.includes('"initialize"')));
  await watchToolList(studio);

  // The tools page is shown while the token arrives and the tab connects again, and is opened
  // afresh once the server has refused that token.
  await openAuthenticationPage(studio);
  const address = await signInFromCard(studio, opened, 'Second');
  await openTools();
  await finishSignIn(signInWindow, address, 'Second', second, { connected: false });
  await openAuthenticationPage(studio);
  await openTools();
  await studio.waitForText("Sign in to list this server's tools.");
  // A refresh there reads no other tab's list either, nor asks the first server for it.
  const listsAsked = () => first.mcp.requests.filter((r) => r.body.includes('"tools/list"')).length;
  const asked = listsAsked();
  await studio.click('button[aria-label="Refresh tools"]');
  await framesDrawn(studio);
  await waitFor(async () => !(await toolListLoads(studio)), { what: 'no load under way' });
  await framesDrawn(studio);
  assert.equal(listsAsked(), asked);
  await keepScreenshot(studio, home, 'refused-tab-after-sign-in.png');
  assert.deepEqual(await toolRows(studio), []);
  assert.equal(await toolCount(studio), '0');
  assert.deepEqual((await seenLists(studio)).rows, []);

  // A second sign-in asks for the scope the server named, and the tab connects with its own tools.
  const again = await authorizeAgain(signInWindow, 'Second');
  assert.equal(new URL(again).searchParams.get('scope'), 'mcp:tools mcp:admin');
  await finishSignIn(signInWindow, again, 'Second', second);
  await openTools();
  await waitFor(async () => (await toolRows(studio)).length === 2, { timeoutMs: 30000, what: "the second server's 2 tools" });
  await framesDrawn(studio);
  assert.deepEqual(await toolRows(studio), ['read_note', 'write_note']);
  assert.equal(await toolCount(studio), '2');
  assert.deepEqual((await seenLists(studio)).rows, ['read_note', 'write_note']);
});
