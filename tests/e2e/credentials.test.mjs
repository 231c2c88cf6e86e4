// The page's secrets in the real program with a real Secret Service (run under
// with-secret-service.sh): kept across a restart, removed by delete and clear, out of reach of
// sub-frames, and refused, with nothing written, where no Secret Service can be reached.
import assert from 'node:assert/strict';
import { after, test } from 'node:test';

import { filesHolding } from './support/home_files.mjs';
import { NO_SESSION_BUS, Studio, privateHome, secretServiceHome, waitFor } from './support/webdriver.mjs';

const binary = process.env.MARROWDESK_BINARY;
const home = secretServiceHome();
let studio = null;

async function startStudio(env) {
  studio = await new Studio({ binary, env }).start();
  return studio;
}

async function stopStudio() {
  if (studio) await studio.stop();
  studio = null;
}

after(stopStudio);

const token = `tk-${process.pid}-c0ffee`;
const apiKey = `sk-${process.pid}-5ecret\u00e9`;

test('a secret set survives a restart of the program and is kept only in the encrypted keyring', async () => {
  await startStudio(home.env);
  assert.deepEqual(await studio.invoke('plugin:credentials|clear'), { ok: null });
  assert.deepEqual(await studio.invoke('plugin:credentials|set', { key: 'cloud_token', value: token }), { ok: null });
  assert.deepEqual(await studio.invoke('plugin:credentials|set', { key: 'api_key', value: 'first' }), { ok: null });
  assert.deepEqual(await studio.invoke('plugin:credentials|set', { key: 'api_key', value: apiKey }), { ok: null });
  const missing = await studio.invoke('plugin:credentials|set', { key: 'api_key' });
  assert.equal(missing.failed, "Missing text argument 'value'");
  await stopStudio();

  await startStudio(home.env);
  assert.deepEqual(await studio.invoke('plugin:credentials|get_all'), { ok: { api_key: apiKey, cloud_token: token } });
  assert.deepEqual(filesHolding(home.root, token), []);
  assert.deepEqual(filesHolding(home.root, apiKey), []);
  assert.ok(!studio.output.includes(token), 'the program logs no secret');
});

test('delete and clear remove secrets, also for the next start', async () => {
  assert.deepEqual(await studio.invoke('plugin:credentials|delete', { key: 'cloud_token' }), { ok: null });
  assert.deepEqual(await studio.invoke('plugin:credentials|delete', { key: 'never_set' }), { ok: null });
  assert.deepEqual(await studio.invoke('plugin:credentials|get_all'), { ok: { api_key: apiKey } });
  assert.deepEqual(await studio.invoke('plugin:credentials|set', { key: 'mcp_oauth_state', value: 'state-1' }), { ok: null });
  assert.deepEqual(await studio.invoke('plugin:credentials|clear'), { ok: null });
  assert.deepEqual(await studio.invoke('plugin:credentials|get_all'), { ok: {} });
  await stopStudio();
  await startStudio(home.env);
  assert.deepEqual(await studio.invoke('plugin:credentials|get_all'), { ok: {} });
});

test('sub-frames cannot reach the credentials', async () => {
  assert.deepEqual(await studio.invoke('plugin:credentials|set', { key: 'api_key', value: apiKey }), { ok: null });
  const results = await studio.call(`
    const results = {};
    const frames = ['sandboxed', 'same-origin'];
    const calls = ['plugin:credentials|get_all', 'plugin:credentials|set', 'plugin:credentials|clear'];
    const finished = new Promise((resolve) => {
      window.addEventListener('message', (e) => {
        if (!e.data || !e.data.frameResult) return;
        results[e.data.kind + ' ' + e.data.cmd] = e.data.frameResult;
        if (Object.keys(results).length === frames.length * calls.length) resolve(results);
      });
    });
    for (const kind of frames) {
      const frame = document.createElement('iframe');
      if (kind === 'sandboxed') frame.setAttribute('sandbox', 'allow-scripts');
      frame.srcdoc = '<script>' +
        'const calls = ' + JSON.stringify(calls) + ';' +
        'addEventListener("message", (e) => { if (e.data && "__marrowdesk_refused" in e.data) ' +
        '  parent.postMessage({ frameResult: "refused", kind: "' + kind + '", cmd: calls[e.data.__marrowdesk_refused] }, "*"); });' +
        'calls.forEach((cmd, id) => parent.postMessage({ __marrowdesk_call: { id, cmd, ' +
        '  args: { key: "api_key", value: "from-frame" } } }, "*"));' +
        '<\\/script>';
      document.body.appendChild(frame);
    }
    return await finished;`);
  const expected = {};
  for (const kind of ['sandboxed', 'same-origin']) {
    for (const cmd of ['plugin:credentials|get_all', 'plugin:credentials|set', 'plugin:credentials|clear']) {
      expected[`${kind} ${cmd}`] = 'refused';
    }
  }
  assert.deepEqual(results.ok, expected);
  assert.deepEqual(await studio.invoke('plugin:credentials|get_all'), { ok: { api_key: apiKey } });
  assert.deepEqual(await studio.invoke('plugin:credentials|clear'), { ok: null });
  await stopStudio();
});

test('without a Secret Service every call is refused and nothing reaches the disk', async () => {
  const plain = privateHome();
  try {
    await startStudio({ ...plain.env, DBUS_SESSION_BUS_ADDRESS: NO_SESSION_BUS });
    const refusal = /^No protected credential store is available: /;
    const all = await studio.invoke('plugin:credentials|get_all');
    assert.match(all.failed, refusal);
    assert.match((await studio.invoke('plugin:credentials|set', { key: 'cloud_token', value: token })).failed, refusal);
    assert.match((await studio.invoke('plugin:credentials|delete', { key: 'cloud_token' })).failed, refusal);
    assert.match((await studio.invoke('plugin:credentials|clear')).failed, refusal);
    // The interface started anyway, its secrets in memory.
    await waitFor(() => studio.script('return document.querySelector("[role=status]") === null'), {
      what: 'the interface to start',
    });
    await stopStudio();
    assert.deepEqual(filesHolding(plain.root, token), []);
  } finally {
    await stopStudio();
    await plain.remove();
  }
});
