// The launch event in the real window: with the analytics key and host pointed at a loopback
// collector through their settings, the start sends "app_launched"; with an empty key nothing.
import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, test } from 'node:test';

import { Studio, privateHome, waitFor } from './support/webdriver.mjs';

const binary = process.env.MARROWDESK_BINARY;
let collector;
let received = [];

before(async () => {
  collector = http.createServer((req, res) => {
    let text = '';
    req.on('data', (chunk) => { text += chunk; });
    req.on('end', () => {
      received.push({ path: req.url, origin: req.headers.origin, body: text });
      res.writeHead(200, { 'access-control-allow-origin': '*', 'access-control-allow-headers': '*' });
      res.end('{}');
    });
  });
  await new Promise((resolve) => collector.listen(0, '127.0.0.1', resolve));
});

after(async () => {
  await new Promise((resolve) => collector.close(resolve));
});

const collectorUrl = () => `http://127.0.0.1:${collector.address().port}`;

async function withStudio(settings, check) {
  const home = privateHome();
  const studio = new Studio({ binary, env: { ...home.env, ...settings } });
  try {
    await studio.start();
    await check(studio);
  } finally {
    await studio.stop();
    await home.remove();
  }
}

// The interface has started: the placeholder gave way to the page.
const started = (studio) =>
  waitFor(() => studio.script('return !document.querySelector("[role=status]") && !!document.querySelector("h1, h2")'),
    { what: 'the interface to start' });

test('the start sends app_launched with platform "desktop" to the configured collector', async () => {
  received = [];
  await withStudio({ MARROWDESK_ANALYTICS_KEY: 'e2e-key', MARROWDESK_ANALYTICS_HOST: collectorUrl() }, async (studio) => {
    await started(studio);
    const launch = await waitFor(() => received.map((r) => JSON.parse(r.body)).find((e) => e.event === 'app_launched'),
      { what: 'app_launched at the collector' });
    assert.equal(launch.api_key, 'e2e-key');
    assert.equal(launch.properties.platform, 'desktop');
    assert.equal(launch.properties.app_version, '1.0.0');
    assert.ok(!Number.isNaN(Date.parse(launch.properties.timestamp)));
    assert.equal(received[0].path, '/capture');
    assert.equal(received[0].origin, 'marrowdesk-app://localhost');
  });
});

test('with an empty key nothing arrives', async () => {
  received = [];
  await withStudio({ MARROWDESK_ANALYTICS_KEY: '', MARROWDESK_ANALYTICS_HOST: collectorUrl() }, async (studio) => {
    await started(studio);
    // A request the test makes from the page after the start: anything the start sent came first.
    await studio.call('await fetch(a[0], { method: "POST", body: "sentinel" });', [`${collectorUrl()}/sentinel`]);
    await waitFor(() => received.some((r) => r.path === '/sentinel'), { what: 'the sentinel request' });
    assert.deepEqual(received.map((r) => r.path), ['/sentinel']);
  });
});
