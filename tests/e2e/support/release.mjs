// A release of the studio for the self-update checks: a copy of the test build in a private home,
// the same program with a marker after its end (which the loader ignores) signed by minisign with
// a key of the test's own, and a loopback server of the release manifest and the artifact.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, copyFileSync, readFileSync, readlinkSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';

import { exitCodeOf, processEnded, processesInHome, processesWhere, waitFor, waitForProcessesToEnd } from './webdriver.mjs';

export const RELEASE_VERSION = '3.2.0';

// The payload signed by minisign, the version in the trusted comment.
function signedPayload(home, payload) {
  const key = path.join(home.root, 'update.key');
  const pub = path.join(home.root, 'update.pub');
  const file = path.join(home.root, 'update.bin');
  writeFileSync(file, payload);
  execFileSync('minisign', ['-G', '-W', '-p', pub, '-s', key], { stdio: 'ignore' });
  execFileSync('minisign', ['-S', '-s', key, '-m', file, '-t', `timestamp:1\tversion:${RELEASE_VERSION}`], { stdio: 'ignore' });
  return {
    pubkey: Buffer.from(readFileSync(pub)).toString('base64'),
    signature: Buffer.from(readFileSync(`${file}.minisig`)).toString('base64'),
  };
}

// Copies the test build into the home and serves its signed release. With `holdAt`, the artifact's
// first `holdAt` bytes go out at once and the rest once `release()` is called.
export async function startRelease(home, { holdAt = null } = {}) {
  const program = path.join(home.root, 'marrowdesk');
  copyFileSync(process.env.MARROWDESK_TEST_BUILD_BINARY, program);
  chmodSync(program, 0o755);
  const marker = `\nrelease-${RELEASE_VERSION}-${process.pid}-${Date.now()}\n`;
  const payload = Buffer.concat([readFileSync(program), Buffer.from(marker)]);
  const { pubkey, signature } = signedPayload(home, payload);
  let release;
  const released = new Promise((resolve) => { release = resolve; });
  const server = http.createServer(async (req, res) => {
    if (req.url === '/latest.json') {
      res.setHeader('content-type', 'application/json');
      res.end(JSON.stringify({
        version: RELEASE_VERSION,
        notes: 'New things',
        pub_date: '2026-12-01T00:00:00Z',
        platforms: { 'linux-x86_64': { url: `http://127.0.0.1:${server.address().port}/marrowdesk`, signature } },
      }));
    } else if (req.url === '/marrowdesk') {
      res.setHeader('content-length', payload.length);
      if (holdAt !== null) {
        res.write(payload.subarray(0, holdAt));
        await released;
        res.end(payload.subarray(holdAt));
      } else {
        res.end(payload);
      }
    } else {
      res.statusCode = 404;
      res.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    program,
    marker,
    payload,
    release,
    // The studio's settings of the test build: where the manifest is and the key that signs.
    env: { MARROWDESK_UPDATER_ENDPOINT: `http://127.0.0.1:${server.address().port}/latest.json`, MARROWDESK_UPDATER_PUBKEY: pubkey },
    holdsMarker: (file) => readFileSync(file).subarray(-marker.length).equals(Buffer.from(marker)),
    close: () => {
      release();
      const closed = new Promise((resolve) => server.close(resolve));
      server.closeAllConnections();
      return closed;
    },
  };
}

// The processes whose program is the file (the running studio and any restarted one).
export const processesOf = (file) => processesWhere((pid) => readlinkSync(`/proc/${pid}/exe`) === file);

// After the restart: the old process ends, the new one runs the release's file and starts, and a
// further launch hands over to it and ends with code 0.
export async function checkRestartedIntoRelease(studio, release, oldPid) {
  await waitFor(() => processEnded(oldPid), { what: 'the old studio to end' });
  release.restartedPid = await waitFor(() => processesOf(release.program)[0], { what: 'the restarted studio' });
  assert.ok(release.holdsMarker(`/proc/${release.restartedPid}/exe`), 'the new process runs the release');
  await waitFor(() => studio.output.match(/Marrowdesk initialized/g)?.length === 2, { what: 'the restarted studio to start' });
  const launch = spawn(release.program, [], { env: { ...process.env, ...studio.env }, stdio: 'ignore' });
  assert.equal(await exitCodeOf(launch, { what: 'the launch handed to the restarted studio' }), 0);
  assert.equal(processEnded(release.restartedPid), false);
}

// Ends a restarted studio (whether or not the check saw it start), then the driven one; their web
// processes end on their own. What is left in the home at a deadline is killed, and the release's
// server closes in any case, so that a failed check ends at once.
export async function stopStudios(studio, release, home) {
  try {
    const driven = studio?.studioPid();
    const restarted = release ? processesOf(release.program).filter((pid) => pid !== driven) : [];
    for (const pid of restarted) process.kill(pid, 'SIGTERM');
    await waitForProcessesToEnd(() => restarted.filter((pid) => !processEnded(pid)), { what: 'the restarted studio to end' });
    await studio?.stop();
    await waitForProcessesToEnd(() => processesInHome(home), { what: 'the studio processes to end' });
  } finally {
    await release?.close();
  }
}
