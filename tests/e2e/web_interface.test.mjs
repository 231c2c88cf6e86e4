// The embedded web interface in the real window: the first paint, the window's shell operations
// behind their permissions, and the strict-policy switch.
import assert from 'node:assert/strict';
import { mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { keepScreenshot, scaled, studioForFile, waitFor } from './support/webdriver.mjs';

const { studio, home } = studioForFile();
const temp = home.env.TMPDIR;

const pageColours = () => studio.script(`return {
  dark: document.documentElement.classList.contains('dark'),
  background: getComputedStyle(document.body).backgroundColor,
  heading: document.querySelector('h1, h2') && document.querySelector('h1, h2').textContent }`);

test('the first paint is dark unless the stored theme is light', async () => {
  const dark = await pageColours();
  assert.equal(dark.dark, true);
  assert.equal(dark.background, 'rgb(14, 15, 20)');
  await studio.script('localStorage.setItem("theme", "light")');
  await studio.navigate('marrowdesk-app://localhost/index.html');
  const light = await pageColours();
  assert.equal(light.dark, false);
  assert.notEqual(light.background, 'rgb(14, 15, 20)');
  await studio.script('localStorage.removeItem("theme")');
  await studio.navigate('marrowdesk-app://localhost/index.html');
});

test('routes are served from the embedded files', async () => {
  await studio.navigate('marrowdesk-app://localhost/chat/');
  assert.equal(await studio.script('return location.pathname'), '/chat/');
  assert.deepEqual(await studio.invoke('get_app_version'), { ok: '3.1.3' });
  await studio.navigate('marrowdesk-app://localhost/index.html');
});

test('the embedded images load in the window at their sizes', async () => {
  const images = [['logo.png', 256], ['in-app.png', 128], ['model-logos/gemini.webp', 64], ['model-logos/openai.webp', 64],
    ['model-logos/hugging-face.png', 64], ['model-logos/openrouter-icon.webp', 64], ['model-logos/elevenlabs.svg', 64]];
  const loaded = await studio.call(`return await Promise.all(a[0].map((name) => new Promise((resolve) => {
    const image = new Image();
    image.onload = () => resolve([name, image.naturalWidth]);
    image.onerror = () => resolve([name, 0]);
    image.src = '/assets/' + name;
  })));`, [images.map(([name]) => name)]);
  assert.deepEqual(loaded.ok, images);
});

test('files directly in the temporary folder can be read, nothing else', async () => {
  writeFileSync(path.join(temp, 'note.txt'), 'hello');
  mkdirSync(path.join(temp, 'sub'), { recursive: true });
  writeFileSync(path.join(temp, 'sub', 'deep.txt'), 'deep');
  symlinkSync(path.join(temp, 'sub', 'deep.txt'), path.join(temp, 'link.txt'));
  const read = await studio.invoke('plugin:fs|read_file', { path: path.join(temp, 'note.txt') });
  assert.deepEqual(read.ok, [...Buffer.from('hello')]);
  assert.deepEqual(await studio.invoke('plugin:fs|read_text_file', { path: path.join(temp, 'note.txt') }), { ok: 'hello' });
  for (const refused of [path.join(temp, 'sub', 'deep.txt'), path.join(temp, 'link.txt'), '/etc/hostname']) {
    const answer = await studio.invoke('plugin:fs|read_file', { path: refused });
    assert.ok(answer.failed, `${refused} was read`);
  }
  const ungranted = await studio.invoke('plugin:fs|write_file', { path: path.join(temp, 'x') });
  assert.match(ungranted.failed, /not allowed/);
  const outside = await studio.invoke('plugin:opener|open_url', { url: 'file:///etc/passwd' });
  assert.match(outside.failed, /Not allowed by the scope/);
});

test('events emitted by the page reach its listeners', async () => {
  const got = await studio.call(`
    const seen = [];
    const stop = await window.__MARROWDESK__.listen('page-ping', (p) => seen.push(p));
    await window.__MARROWDESK__.invoke('plugin:event|emit', { event: 'page-ping', payload: { n: 1 } });
    await window.__MARROWDESK__.invoke('plugin:event|emit_to', { target: 'main', event: 'page-ping', payload: { n: 2 } });
    const deadline = Date.now() + a[0];
    while (seen.length < 2 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
    stop();
    return seen;`, [scaled(5000)]);
  assert.deepEqual(got.ok, [{ n: 1 }, { n: 2 }]);
});

test('the strict-policy switch puts the policy first on every route shell with the query', async () => {
  await studio.navigate('marrowdesk-app://localhost/?csp=strict');
  const strict = await studio.script(`const m = document.head.firstElementChild;
    return { first: m && m.httpEquiv, policy: m && m.content }`);
  assert.equal(strict.first, 'Content-Security-Policy');
  assert.match(strict.policy, /default-src 'self'/);
  // The interface still starts under the policy.
  await waitFor(async () => (await pageColours()).heading, { what: 'the interface to paint under the policy' });
  assert.deepEqual(await studio.invoke('get_app_version'), { ok: '3.1.3' });
  const hasPolicy = () => studio.script('return !!document.querySelector(\'meta[http-equiv="Content-Security-Policy"]\')');
  await studio.navigate('marrowdesk-app://localhost/settings/?csp=strict');
  assert.equal(await hasPolicy(), true);
  await studio.navigate('marrowdesk-app://localhost/chat/');
  assert.equal(await hasPolicy(), false);
});

test('the window never leaves the application (links, drops of files)', async () => {
  await studio.navigate('marrowdesk-app://localhost/index.html');
  for (const target of ['file:///etc/hostname', 'about:blank', 'data:text/html,<h1>x</h1>']) {
    await studio.script('setTimeout(() => { location.href = arguments[0]; }, 0)', [target]);
    await new Promise((r) => setTimeout(r, scaled(300)));  // time for the load to start (and be stopped)
    await waitFor(async () => (await studio.script('return document.readyState')) === 'complete', { what: 'the page' });
    assert.equal(await studio.script('return location.origin'), 'marrowdesk-app://localhost', target);
  }
});

test('screenshot of the interface is kept', async () => {
  await studio.navigate('marrowdesk-app://localhost/index.html');
  await waitFor(async () => (await pageColours()).heading, { what: 'the interface to paint' });
  await keepScreenshot(studio, home, 'web-interface.png');
});
