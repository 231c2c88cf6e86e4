// Deep links and the window's clean-up with the real program: a link opened by the desktop
// reaches the running studio's page once per route, and closing the window ends the shell's
// server processes.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';

import { Studio, exitCodeOf, privateHome, waitFor } from './support/webdriver.mjs';

const binary = process.env.MARROWDESK_BINARY;
const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const home = privateHome();
const bin = path.join(home.root, 'bin');
const env = { ...home.env, PATH: `${bin}:${process.env.PATH}` };
const studio = new Studio({ binary, env });

before(async () => {
  mkdirSync(bin, { recursive: true });
  // Stand-ins for npx and npm: they stay up until they are killed.
  for (const name of ['npx', 'npm']) {
    writeFileSync(path.join(bin, name), '#!/bin/sh\nexec sleep 300\n');
    chmodSync(path.join(bin, name), 0o755);
  }
  execFileSync(path.join(repo, 'scripts/install-desktop-entry'), [binary], { env: { ...process.env, ...env } });
  await studio.start();
  // The page's handlers take the stored entries as soon as they see them; the writes are recorded.
  await studio.script(`
    window.__stored = {};
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key, value) {
      if (key.startsWith('pending_')) window.__stored[key] = value;
      return setItem.call(this, key, value);
    };
    window.__events = [];
    for (const name of ['oauth-callback', 'tinselgate-auth-callback', 'second-instance']) {
      window.__MARROWDESK__.listen(name, (p) => window.__events.push({ via: 'listen', name, p }));
      window.addEventListener(name, (e) => window.__events.push({ via: 'dom', name, p: e.detail }));
    }`);
});

after(async () => {
  await studio.stop();
  await home.remove();
});

async function openLink(url) {
  // The desktop starts the program with the link; that launch hands it to the running studio.
  const opener = spawn('xdg-open', [url], { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  opener.stdout.on('data', (c) => { output += c; });
  opener.stderr.on('data', (c) => { output += c; });
  const code = await exitCodeOf(opener, { what: 'xdg-open' });
  return { code, output };
}

const hostile = `a"b\\c</script>\u2028'); window.__pwned = 1; ('`;

test('xdg-open of an OAuth callback reaches the page', async () => {
  await studio.script('window.__events.length = 0');
  const url = `marrowdesk://oauth/callback?code=${encodeURIComponent(hostile)}&state=xyz`;
  const opened = await openLink(url);
  assert.equal(opened.code, 0, opened.output);
  const events = await waitFor(async () => {
    const all = await studio.script('return window.__events');
    return all.filter((e) => e.name === 'oauth-callback').length >= 3 ? all : null;
  }, { what: 'the oauth-callback deliveries' });
  const callbacks = events.filter((e) => e.name === 'oauth-callback');
  assert.equal(callbacks.filter((e) => e.via === 'listen').length, 2);
  assert.equal(callbacks.filter((e) => e.via === 'dom').length, 1);
  for (const e of callbacks) {
    assert.equal(e.p.code, hostile);
    assert.equal(e.p.state, 'xyz');
    assert.equal(e.p.error, null);
  }
  assert.equal(events.filter((e) => e.name === 'second-instance').length, 1);
  const stored = JSON.parse(await studio.script('return window.__stored.pending_oauth_callback'));
  assert.equal(stored.code, hostile);
  assert.equal(typeof stored.timestamp, 'number');
  assert.equal(await studio.script('return typeof window.__pwned'), 'undefined');
  // Neither the studio nor the launch that handed the link over printed a query value.
  for (const text of [studio.output, opened.output]) {
    assert.ok(!text.includes('xyz'), 'state in the log');
    assert.ok(!text.includes('__pwned'), 'code in the log');
  }
  assert.match(studio.output, /🔗 Parsed code: true/);
});

test('a second start whose link holds a raw quotation mark prints no query value', async () => {
  await studio.script('window.__events.length = 0');
  const seen = studio.output.length;
  const url = 'marrowdesk://oauth/callback?code=a"b&state=SECRET';
  const second = spawn(binary, [url], { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  second.stdout.on('data', (c) => { output += c; });
  second.stderr.on('data', (c) => { output += c; });
  assert.equal(await exitCodeOf(second, { what: 'the second start' }), 0, output);
  const events = await waitFor(async () => {
    const all = await studio.script('return window.__events.filter((e) => e.name === "oauth-callback")');
    return all.length >= 3 ? all : null;
  }, { what: 'the oauth-callback deliveries' });
  assert.equal(events[0].p.code, 'a"b');
  assert.equal(events[0].p.state, 'SECRET');
  await waitFor(() => studio.output.slice(seen).includes('🔗 Event emitted globally successfully!'), { what: 'the routing lines' });
  for (const text of [studio.output.slice(seen), output]) {
    assert.ok(!text.includes('SECRET'), text);
    assert.ok(!text.includes('a"b') && !text.includes('a\\"b') && !text.includes('"b&'), text);
  }
  assert.match(studio.output.slice(seen), /🔁 Args: \[.*"marrowdesk:\/\/oauth\/callback"\]/);
});

test('a cloud sign-in link is stored under its own key, and the page takes it out again', async () => {
  await studio.script('window.__events.length = 0');
  const opened = await openLink('marrowdesk://auth?token=tok123&apiUrl=https%3A%2F%2Fapi.example');
  assert.equal(opened.code, 0);
  await waitFor(async () => (await studio.script('return window.__events.filter((e) => e.name === "tinselgate-auth-callback").length')) >= 3,
    { what: 'the sign-in deliveries' });
  const stored = JSON.parse(await studio.script('return window.__stored.pending_tinselgate_auth_callback'));
  assert.equal(stored.token, 'tok123');
  assert.equal(stored.apiUrl, 'https://api.example');
  assert.equal(await studio.script('return localStorage.getItem("pending_tinselgate_auth_callback")'), null);
  assert.ok(!studio.output.includes('tok123'));
});

test('closing the window ends both shell server processes, logged once each', async () => {
  const project = path.join(home.root, 'project');
  mkdirSync(path.join(project, 'src', 'widgets'), { recursive: true });
  const mcp = await studio.invoke('start_mcp_server', { projectPath: project });
  const widget = await studio.invoke('start_widget_server', { projectPath: project, port: 4321 });
  assert.match(mcp.ok, /^MCP server started with PID: \d+$/);
  assert.match(widget.ok, /^Widget server started on port 4321 with PID: \d+$/);
  const pids = [mcp.ok, widget.ok].map((t) => Number(t.split(' ').pop()));
  for (const pid of pids) process.kill(pid, 0);  // both run

  studio.scriptWithoutAnswer('setTimeout(() => window.close(), 0)');
  await waitFor(() => studio.output.match(/✅ All processes cleaned up/g)?.length === 2, { what: 'both clean-up runs' });
  const stopping = studio.output.split('\n').filter((l) => l.startsWith('  Stopping'));
  assert.deepEqual(stopping, [`  Stopping MCP process (PID: ${pids[0]})`, `  Stopping widget process (PID: ${pids[1]})`]);
  for (const pid of pids) assert.throws(() => process.kill(pid, 0), /ESRCH/);
});
