// The self-update in the real program: a copy of the test build, pointed at a loopback release
// manifest that offers 3.2.0 as a signed copy of itself, installs it over its own file, restarts
// into it, and the new process becomes the running instance.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, copyFileSync, readFileSync, readlinkSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { Studio, privateHome, processEnded, processesWhere, waitFor } from './support/webdriver.mjs';

const home = privateHome();
const program = path.join(home.root, 'marrowdesk');
const marker = `\nrelease-3.2.0-${process.pid}-${Date.now()}\n`;
let server;
let studio;
let restartedPid = null;

// A key pair of the test's own and the payload signed by minisign, the version in the trusted comment.
function signedPayload(payload) {
  const key = path.join(home.root, 'update.key');
  const pub = path.join(home.root, 'update.pub');
  const file = path.join(home.root, 'update.bin');
  writeFileSync(file, payload);
  execFileSync('minisign', ['-G', '-W', '-p', pub, '-s', key], { stdio: 'ignore' });
  execFileSync('minisign', ['-S', '-s', key, '-m', file, '-t', 'timestamp:1\tversion:3.2.0'], { stdio: 'ignore' });
  return {
    pubkey: Buffer.from(readFileSync(pub)).toString('base64'),
    signature: Buffer.from(readFileSync(`${file}.minisig`)).toString('base64'),
  };
}

// The processes whose program is the copied file (the running studio and any restarted one).
const processesOf = (file) => processesWhere((pid) => readlinkSync(`/proc/${pid}/exe`) === file);
// Processes running with the test's home (the restarted studio's web processes among them).
const processesInHome = () =>
  processesWhere((pid) => readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`HOME=${home.root}`));

before(async () => {
  copyFileSync(process.env.MARROWDESK_TEST_BUILD_BINARY, program);
  chmodSync(program, 0o755);
  // The release is the same program with a marker after its end, which the loader ignores.
  const payload = Buffer.concat([readFileSync(program), Buffer.from(marker)]);
  const { pubkey, signature } = signedPayload(payload);
  server = http.createServer((req, res) => {
    if (req.url === '/latest.json') {
      res.setHeader('content-type', 'application/json');
      res.end(JSON.stringify({
        version: '3.2.0',
        notes: 'New things',
        pub_date: '2026-12-01T00:00:00Z',
        platforms: { 'linux-x86_64': { url: `http://127.0.0.1:${server.address().port}/marrowdesk`, signature } },
      }));
    } else if (req.url === '/marrowdesk') {
      res.setHeader('content-length', payload.length);
      res.end(payload);
    } else {
      res.statusCode = 404;
      res.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const env = {
    ...home.env,
    MARROWDESK_UPDATER_ENDPOINT: `http://127.0.0.1:${server.address().port}/latest.json`,
    MARROWDESK_UPDATER_PUBKEY: pubkey,
  };
  studio = new Studio({ binary: program, env });
  studio.payloadSize = payload.length;
  await studio.start();
});

after(async () => {
  if (restartedPid && !processEnded(restartedPid)) {
    process.kill(restartedPid, 'SIGTERM');
    await waitFor(() => processEnded(restartedPid), { what: 'the restarted studio to end' });
  }
  await studio?.stop();
  // The web processes of the restarted studio end on their own once it is gone.
  await waitFor(() => processesInHome().length === 0, { what: 'the studio processes to end' });
  await new Promise((resolve) => server.close(resolve));
  await home.remove();
});

test('the update installs with its progress, restarts into the new file, and the new process owns the instance', async () => {
  const installed = await studio.call(`
    const shell = window.__MARROWDESK__;
    const offer = await shell.invoke('plugin:updater|check');
    const messages = [];
    const channel = 'e2e_' + Date.now();
    const stop = await shell.listen('updater://download/' + channel, (m) => messages.push(m));
    await shell.invoke('plugin:updater|download_and_install', { channel });
    stop();
    return { offer, messages };`);
  assert.equal(installed.failed, undefined, installed.failed);
  assert.equal(installed.ok.offer.version, '3.2.0');
  assert.equal(installed.ok.offer.currentVersion, '3.1.3');
  const { messages } = installed.ok;
  assert.deepEqual(messages[0], { event: 'Started', data: { contentLength: studio.payloadSize } });
  assert.deepEqual(messages.at(-1), { event: 'Finished' });
  const downloaded = messages.filter((m) => m.event === 'Progress').reduce((sum, m) => sum + m.data.chunkLength, 0);
  assert.equal(downloaded, studio.payloadSize);
  assert.ok(readFileSync(program).subarray(-marker.length).equals(Buffer.from(marker)), 'the program file is the release');

  const oldPid = studio.studioPid();
  assert.ok(oldPid);
  await studio.script("window.__MARROWDESK__.invoke('plugin:process|restart'); return true;");
  await waitFor(() => processEnded(oldPid), { what: 'the old studio to end' });
  restartedPid = await waitFor(() => processesOf(program)[0], { what: 'the restarted studio' });
  // The new process runs the new file: its program is the one holding the marker.
  assert.ok(readFileSync(`/proc/${restartedPid}/exe`).subarray(-marker.length).equals(Buffer.from(marker)));
  await waitFor(() => studio.output.match(/Marrowdesk initialized/g)?.length === 2, { what: 'the restarted studio to start' });

  // A further launch hands over to the new process and ends with code 0.
  const launch = spawn(program, [], { env: { ...process.env, ...studio.env }, stdio: 'ignore' });
  const code = await new Promise((resolve) => launch.on('exit', resolve));
  assert.equal(code, 0);
  assert.equal(processEnded(restartedPid), false);
});
