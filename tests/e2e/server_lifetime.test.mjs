// What the page starts lives no longer than the page, in the real window: a reload ends its stdio
// servers (with what they started in a session of their own), a sub-frame never shows the studio's
// own pages, and closing the window with servers that ignore the end of their input lets the
// window go at once while the servers get their grace period side by side.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';

import { keepScreenshot, processEnded, processTree, scaled, studioForFile, testWithScreenshots, waitFor } from './support/webdriver.mjs';

// Long enough that a window kept waiting for the servers is still there while they run.
const GRACE_MS = scaled(15000);
const { studio, home } = studioForFile({ env: { MARROWDESK_STDIO_DISCONNECT_GRACE_MS: String(GRACE_MS) } });
const test = testWithScreenshots(studio, home, 'server-lifetime');
const fakeServer = path.resolve('../fixtures/stdio/fake_mcp_server.js');
const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

function commandLine(pid) {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8');
  } catch {
    return '';
  }
}

// The fixture servers running below the studio.
const fixtureServers = () => processTree(studio.studioPid()).filter((pid) => commandLine(pid).includes(fakeServer));

async function connect(flags = []) {
  const answer = await studio.invoke('mcp_connect_stdio', { name: 'fake', command: 'node', args: [fakeServer, ...flags] });
  assert.ok(answer.ok, answer.failed);
  return answer.ok;
}

// Pids shown by `ps` among `pids` (zombies count as gone).
function listedByPs(pids) {
  try {
    const out = execFileSync('ps', ['-o', 'pid=,stat=', '-p', pids.join(',')], { encoding: 'utf8' });
    return out.trim().split('\n').filter((line) => line && !line.trim().split(/\s+/)[1].startsWith('Z')).map((line) => Number(line.trim().split(/\s+/)[0]));
  } catch {
    return [];  // ps exits with 1 when it lists none
  }
}

test('a reload ends the stdio servers of the page and what they started in a session of their own', async () => {
  const plain = await connect();
  await connect(['--linger']);  // keeps running after its input ends
  const reply = await studio.invoke('mcp_send_message', { connectionId: plain, method: 'spawn-session-child' });
  assert.ok(reply.ok, reply.failed);
  const sessionChild = reply.ok.result.pid;
  const servers = fixtureServers();
  assert.equal(servers.length, 2, `servers below the studio: ${servers}`);
  assert.deepEqual(listedByPs([...servers, sessionChild]).sort(), [...servers, sessionChild].sort());

  studio.scriptWithoutAnswer('setTimeout(() => location.reload(), 0)');
  await waitFor(async () => (await studio.invoke('get_app_version')).ok === '3.1.3', { what: 'the reloaded page' });
  await waitFor(() => [...servers, sessionChild].every(processEnded), { timeoutMs: GRACE_MS + 20000, what: 'the servers to end' });
  assert.deepEqual(listedByPs([...servers, sessionChild]), []);
  assert.deepEqual((await studio.invoke('mcp_list_connections')).ok, []);
});

test('a sub-frame that navigates to the studio\'s own pages is refused', async () => {
  const refusals = () => studio.output.split("Refused a sub-frame's load of one of the application's pages").length - 1;
  const before = refusals();
  await studio.script(`
    for (const kind of ['sandboxed', 'same-origin']) {
      const frame = document.createElement('iframe');
      frame.id = 'navigating-' + kind;
      if (kind === 'sandboxed') frame.setAttribute('sandbox', 'allow-scripts');
      frame.srcdoc = '<p>widget</p><script>location.href = "marrowdesk-app://localhost/tools";<\\/script>';
      document.body.appendChild(frame);
    }`);
  await waitFor(() => refusals() >= before + 2, { what: 'both navigations to be refused' });
  for (const kind of ['sandboxed', 'same-origin']) {
    const frame = await studio.find(`#navigating-${kind}`);
    await studio.request('POST', `/session/${studio.session}/frame`, { id: { [ELEMENT_KEY]: frame.slice('element:'.length) } });
    try {
      const shown = await studio.script('return { href: location.href, text: document.body ? document.body.innerText : "" }');
      assert.deepEqual(shown, { href: 'about:srcdoc', text: 'widget' }, kind);
    } finally {
      await studio.request('POST', `/session/${studio.session}/frame/parent`, {});
    }
  }
  await keepScreenshot(studio, home, 'server-lifetime-refused-frames.png');
});

test('closing the window with servers that ignore the end of their input lets the window go at once', async () => {
  const earlier = fixtureServers();
  await connect(['--linger']);
  await connect(['--linger']);
  const servers = fixtureServers().filter((pid) => !earlier.includes(pid));
  assert.equal(servers.length, 2, `servers below the studio: ${servers}`);
  const studioPid = studio.studioPid();
  // The window by its title on the display (GTK's hidden leader window bears only the class).
  const windowShown = () => /"Marrowdesk": \(/.test(execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' }));
  assert.ok(windowShown());

  studio.scriptWithoutAnswer('setTimeout(() => window.close(), 0)');
  await waitFor(() => !windowShown(), { what: 'the window to go' });
  // The servers are still in their grace period: nothing waited for them.
  assert.deepEqual(servers.filter(processEnded), []);
  await waitFor(() => servers.every(processEnded), { timeoutMs: GRACE_MS + 20000, what: 'the servers to end' });
  await waitFor(() => processEnded(studioPid), { timeoutMs: 20000, what: 'the studio to exit' });
});
