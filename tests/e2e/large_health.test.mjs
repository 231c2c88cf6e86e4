// The health page against a server whose health record is large (tests/fixtures/list_server): one
// check with a 20 MiB message, then 10,000 checks. Through the first show, the page's own refresh
// and a refresh by hand the page keeps answering: each value shows a bounded head, the cards are
// drawn a screenful at a time, and a refresh draws nothing that did not change (nor reads again a
// record that did not change). A record that cannot be read says so, with why and its head.
import assert from 'node:assert/strict';

import { addHttpServer, startFixtureServer, waitForStatus } from './support/project_shell.mjs';
import { longestStallMs, measuredStallBoundMs, megabytes, stallBoundMs, startBeat } from './support/page_watch.mjs';
import { webProcessMemory } from './support/web_memory.mjs';
import { keepScreenshot, studioForFile, testWithScreenshots, waitFor } from './support/webdriver.mjs';

// The longest the page may leave its beat unanswered while a large record is read and drawn, on
// an idle machine (see stallBoundMs): a page that reads the record and draws the heads in view
// stays within it; one that lays a 20 MiB message or 10,000 cards out freezes for many seconds.
const STALL_IDLE_MS = 1000;
// The page reads the record again every 30 s.
const OWN_REFRESH_MS = 30000;
const MESSAGE_BYTES = 20 * 1024 * 1024;

const { studio, home } = studioForFile();
const test = testWithScreenshots(studio, home, 'large-health');
const pageScript = (body, args) => studio.script(body, args);

const url = await startFixtureServer('list_server/server.mjs');
const control = new URL('/control', url).href;
async function steer(order) {
  const answer = await fetch(control, { method: 'POST', body: JSON.stringify(order) });
  assert.equal(answer.status, 200, await answer.text());
}
const healthReads = async () => (await (await fetch(control)).json()).asked['resources/read'] ?? 0;

async function assertAnswering(t, what) {
  const stall = await longestStallMs(studio);
  const bound = await stallBoundMs(studio, STALL_IDLE_MS);
  t.diagnostic(`${what}: longest stall ${stall} ms (bound ${bound} ms), web process ${megabytes(webProcessMemory(studio))} MB`);
  assert.ok(stall < bound, `the page was busy for ${stall} ms (${what})`);
}

// The page has read the record again (`read` reads in all) and drawn what it found.
const refreshed = (read) => waitFor(async () => (await healthReads()) >= read
  && pageScript('return !document.querySelector("[data-testid=health-page] header button[aria-busy]")'),
{ timeoutMs: OWN_REFRESH_MS + 20000, what: `read ${read} of the health record` });

// The page's own refresh, then one by hand, each with the page answering throughout.
async function refreshTwice(t, what) {
  await refreshed((await healthReads()) + 1);
  await assertAnswering(t, `${what}, the page's own refresh`);
  const reads = await healthReads();
  await studio.clickText('Refresh', { within: '[data-testid=health-page] header' });
  await refreshed(reads + 1);
  await assertAnswering(t, `${what}, refreshed by hand`);
}

// What the cards show: how many are drawn, the tallest one, and whether anything scrolls sideways.
const cards = () => pageScript(`const cards = [...document.querySelectorAll('[data-testid=health-check]')];
  const main = document.querySelector('[data-testid=health-page]');
  return { drawn: cards.length, tallest: Math.max(0, ...cards.map((c) => c.getBoundingClientRect().height)),
    sideways: main.scrollWidth > main.clientWidth + 1 || document.documentElement.scrollWidth > innerWidth + 1,
    rows: Number(document.querySelector('[data-testid=health-checks]')?.dataset.rows ?? -1) };`);

test('a check with a 20 MiB message shows its head and the whole size, through the first show and two refreshes', async (t) => {
  await steer({ health: { checks: 1, messageBytes: MESSAGE_BYTES } });
  await studio.waitForText('No projects yet', { timeoutMs: 30000 });
  await startBeat(studio);
  await addHttpServer(studio, 'Checks', url);
  await waitForStatus(studio, 'Connected');
  await studio.clickText('Health', { within: '[data-testid=sidebar]' });
  await studio.waitForText('1 health check configured', { timeoutMs: 60000 });
  await assertAnswering(t, 'the first show');
  const message = await waitFor(() => pageScript('const m = document.querySelector("[data-testid=health-message] [data-testid=collapsed-text]"); return m && m.textContent'),
    { what: "the check's message" });
  assert.ok(message.length < 1000, `the card shows ${message.length} characters of the message`);
  const seen = await cards();
  assert.equal(seen.drawn, 1);
  assert.ok(seen.tallest < 600, `the card is ${seen.tallest} px tall`);
  assert.equal(seen.sideways, false, 'the page scrolls sideways');

  await studio.clickText('Show more', { within: '[data-testid=health-message]' });
  const size = await waitFor(() => pageScript('const s = document.querySelector("[data-testid=health-message] [data-testid=text-preview-size]"); return s && s.textContent'),
    { what: 'the whole size of the message' });
  assert.equal(size, 'Showing the first 262,144 of 20,971,520 characters (20 MB)');
  await keepScreenshot(studio, home, 'large-health-message.png');
  await assertAnswering(t, 'the message shown whole');
  await refreshTwice(t, 'the 20 MiB check');
});

// A refresh that reads the record it read before: the page reads nothing into itself again, so
// it stalls for no more than the read of the reply (a page that parses the record and its checks
// again stalled a second or two at every refresh of a 20 MiB record on a busy machine).
const UNCHANGED_IDLE_MS = 250;

// Counts, in the page, the texts of a mebibyte or more that are parsed as JSON: the reply of a
// refresh is one; a record read again from the reply's text would be a second.
const COUNT_LARGE_PARSES = `if (!window.__largeParses) {
    const parse = JSON.parse;
    window.__largeParses = { count: 0 };
    JSON.parse = function (text, reviver) {
      if (typeof text === 'string' && text.length >= 1048576) window.__largeParses.count += 1;
      return parse.call(this, text, reviver);
    };
  }
  window.__largeParses.count = 0;`;

// Refreshes by hand; answers how many large texts the page parsed and its longest stall meanwhile.
async function refreshCounted() {
  await pageScript(COUNT_LARGE_PARSES);
  await longestStallMs(studio);
  const reads = await healthReads();
  await studio.clickText('Refresh', { within: '[data-testid=health-page] header' });
  await refreshed(reads + 1);
  return { parses: await pageScript('return window.__largeParses.count'), stall: await longestStallMs(studio) };
}

test('the refresh of an unchanged 20 MiB record reads no record into the page again, and leaves the page answering', async (t) => {
  // A record that changed is read from the reply's text.
  await steer({ health: { checks: 1, messageBytes: MESSAGE_BYTES - 1 } });
  assert.equal((await refreshCounted()).parses, 2, 'a changed record is parsed with its reply');
  for (const round of [1, 2]) {
    const { parses, stall } = await refreshCounted();
    const bound = await measuredStallBoundMs(studio, UNCHANGED_IDLE_MS);
    t.diagnostic(`refresh ${round} of the unchanged record: ${parses} large texts parsed, longest stall ${stall} ms (bound ${bound} ms)`);
    assert.equal(parses, 1, `refresh ${round} of an unchanged record parsed ${parses} large texts`);
    assert.ok(stall < bound, `the page was busy for ${stall} ms in refresh ${round} of an unchanged record`);
  }
});

test('a record that is not JSON, or not the shape the page reads, says so with why and its head, never as no checks', async () => {
  const cases = [
    { text: '<html><body><b>502 Bad Gateway</b></body></html>', reason: /^It is not JSON: / },
    { text: '[{"name":"db","status":"up"}]', reason: /^It is a list, not an object with a list of checks$/ },
    { text: '{"status":"ok","checks":"db up"}', reason: /^Its checks \("checks"\) are a text, not a list$/ },
    { text: `{"status":"ok"${' '.repeat(2000)}`, reason: /^It is not JSON: / },
  ];
  for (const { text, reason } of cases) {
    await steer({ health: { text } });
    const reads = await healthReads();
    await studio.clickText('Refresh', { within: '[data-testid=health-page] header' });
    await refreshed(reads + 1);
    const seen = await waitFor(() => pageScript(`const notice = document.querySelector('[data-testid=health-problem]');
      return notice && { reason: notice.querySelector('[data-testid=health-problem-reason]').textContent,
        head: notice.querySelector('[data-testid=health-problem-head]').textContent,
        elements: notice.querySelector('[data-testid=health-problem-head]').children.length,
        page: document.querySelector('[data-testid=health-page]').textContent };`), { what: `the notice for ${text.slice(0, 40)}` });
    assert.match(seen.reason, reason);
    assert.equal(seen.head, text.slice(0, 500));
    assert.equal(seen.elements, 0, 'the head is drawn as markup');
    assert.doesNotMatch(seen.page, /No health checks configured|Add health checks using the @HealthCheck decorator/);
  }
  await keepScreenshot(studio, home, 'large-health-unreadable.png');
});

test('10,000 checks are drawn a screenful at a time, through the first show and two refreshes', async (t) => {
  await steer({ health: { checks: 10000 } });
  await studio.clickText('Refresh', { within: '[data-testid=health-page] header' });
  await studio.waitForText('10000 health checks configured', { timeoutMs: 60000 });
  await assertAnswering(t, 'the first show of 10,000 checks');
  await waitFor(async () => (await cards()).rows === 5000, { what: 'the rows of 10,000 checks' });
  const seen = await cards();
  assert.ok(seen.drawn < 60, `${seen.drawn} cards are drawn`);
  assert.match(await pageScript('return document.querySelector("[data-testid=health-summary]").textContent'), /^Unhealthy/);
  await keepScreenshot(studio, home, 'large-health-many.png');
  await refreshTwice(t, '10,000 checks');

  // Back to a few checks, the page draws them at once.
  await steer({ health: { checks: 3 } });
  await studio.clickText('Refresh', { within: '[data-testid=health-page] header' });
  await studio.waitForText('3 health checks configured', { timeoutMs: 60000 });
  assert.equal((await cards()).drawn, 3);
  await assertAnswering(t, 'three checks again');
});
