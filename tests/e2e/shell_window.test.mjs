// The real program in a real window: size, the command channel, sub-frame refusal, a second
// launch, and a slow command that leaves the window responsive.
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync, openSync, writeSync, closeSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { Studio, exitCodeOf, privateHome, waitFor } from './support/webdriver.mjs';

const binary = process.env.MARROWDESK_BINARY;
const home = privateHome();
const studio = new Studio({ binary, env: home.env });

before(async () => {
  await studio.start();
});

after(async () => {
  await studio.stop();
  await home.remove();
});

test('the window opens at 1400 by 900', async () => {
  const rect = await studio.windowRect();
  assert.equal(rect.width, 1400);
  assert.equal(rect.height, 900);
});

test('the page calls the backend through the channel', async () => {
  assert.deepEqual(await studio.invoke('get_app_version'), { ok: '3.1.3' });
  assert.deepEqual(await studio.invoke('no_such_command'), { failed: 'Unknown command: no_such_command' });
  const bad = await studio.invoke('browse_directory', {});
  assert.match(bad.failed, /^Invalid argument 'path' for command 'browse_directory'/);
});

test('calls from sub-frames are refused', async () => {
  const results = await studio.call(`
    const results = {};
    const finished = new Promise((resolve) => {
      window.addEventListener('message', (e) => {
        if (!e.data || !e.data.frameResult) return;
        results[e.data.kind] = e.data.frameResult;
        if (Object.keys(results).length === 2) resolve(results);
      });
    });
    for (const kind of ['sandboxed', 'same-origin']) {
      const frame = document.createElement('iframe');
      if (kind === 'sandboxed') frame.setAttribute('sandbox', 'allow-scripts');
      frame.srcdoc = '<script>' +
        'addEventListener("message", (e) => { if (e.data && "__marrowdesk_refused" in e.data) ' +
        '  parent.postMessage({ frameResult: "refused", kind: "' + kind + '" }, "*"); });' +
        'parent.postMessage({ __marrowdesk_call: { id: "frame", cmd: "get_app_version", args: {} } }, "*");' +
        'parent.postMessage({ frameResult: typeof window.__MARROWDESK__ === "undefined" ? null : "has channel", kind: "global-' + kind + '" }, "*");' +
        '<\\/script>';
      document.body.appendChild(frame);
    }
    return await finished;`);
  assert.deepEqual(results.ok, { sandboxed: 'refused', 'same-origin': 'refused' });
});

test('a slow command leaves the window responsive and later commands wait their turn', async () => {
  // A package.json that is a pipe with no writer blocks the folder listing until written to.
  const dir = path.join(home.root, 'slow');
  mkdirSync(path.join(dir, 'project'), { recursive: true });
  const fifo = path.join(dir, 'project', 'package.json');
  execFileSync('mkfifo', [fifo]);
  await studio.script(`
    window.__slow = 'pending';
    window.__MARROWDESK__.invoke('browse_directory', { path: arguments[0] })
      .then((v) => { window.__slow = v.contents[0].is_zandor_project ? 'project' : 'plain'; },
            (e) => { window.__slow = 'error: ' + e; });
    window.__next = 'pending';
    window.__MARROWDESK__.invoke('get_app_version').then((v) => { window.__next = v; });`, [dir]);
  // The window answers while the command is blocked.
  for (let i = 0; i < 5; i++) assert.equal(await studio.script('return 1 + 1'), 2);
  assert.equal((await studio.windowRect()).width, 1400);
  assert.equal(await studio.script('return window.__slow'), 'pending');
  assert.equal(await studio.script('return window.__next'), 'pending');
  const fd = openSync(fifo, 'w');
  writeSync(fd, '{"dependencies":{"@quellwork/core":"1"}}');
  closeSync(fd);
  await waitFor(async () => (await studio.script('return window.__next')) === '3.1.3', { what: 'the queued command' });
  assert.equal(await studio.script('return window.__slow'), 'project');
});

test('a second start hands its arguments and folder over and exits with code 0', async () => {
  await studio.script(`window.__second = null;
    window.__MARROWDESK__.listen('second-instance', (p) => { window.__second = p; });`);
  const cwd = path.join(home.root, 'second-cwd');
  mkdirSync(cwd, { recursive: true });
  const second = spawn(binary, ['--hello', 'world'], { cwd, env: { ...process.env, ...home.env }, stdio: 'ignore' });
  const code = await exitCodeOf(second, { what: 'the second start' });
  assert.equal(code, 0);
  const payload = await waitFor(() => studio.script('return window.__second'), { what: 'the second-instance event' });
  assert.deepEqual(payload.args, [binary, '--hello', 'world']);
  assert.equal(payload.cwd, cwd);
  assert.equal(typeof payload.timestamp, 'number');
});

test('the page hands every theme it uses to the backend, which keeps it for the next window', async () => {
  const stored = path.join(home.env.LOCALAPPDATA, 'com.quellwork.studio', 'window-theme');
  const storedTheme = () => {
    try {
      return readFileSync(stored, 'utf8');
    } catch {
      return null;
    }
  };
  await waitFor(() => storedTheme() === 'dark', { what: 'the stored dark theme' });
  studio.scriptWithoutAnswer(`localStorage.setItem('theme', 'light'); setTimeout(() => location.reload(), 0);`);
  await waitFor(() => storedTheme() === 'light', { what: 'the stored light theme' });
  studio.scriptWithoutAnswer(`localStorage.setItem('theme', 'dark'); setTimeout(() => location.reload(), 0);`);
  await waitFor(() => storedTheme() === 'dark', { what: 'the dark theme again' });
  await waitFor(async () => (await studio.invoke('get_app_version')).ok === '3.1.3', { what: 'the reloaded page' });
});

test('screenshot of the window is kept', async () => {
  const png = await studio.screenshot();
  const out = process.env.MARROWDESK_ARTIFACTS || path.join(home.root, 'artifacts');
  mkdirSync(out, { recursive: true });
  writeFileSync(path.join(out, 'shell-window.png'), png);
  assert.ok(png.length > 1000);
});
