// The self-update in the real program: a copy of the test build, pointed at a loopback release
// manifest that offers 3.2.0 as a signed copy of itself, installs it over its own file, restarts
// into it, and the new process becomes the running instance.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { checkRestartedIntoRelease, startRelease, stopStudios } from './support/release.mjs';
import { Studio, privateHome } from './support/webdriver.mjs';

const home = privateHome();
let release;
let studio;

before(async () => {
  release = await startRelease(home);
  studio = new Studio({ binary: release.program, env: { ...home.env, ...release.env } });
  await studio.start();
});

after(async () => {
  await stopStudios(studio, release, home);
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
  assert.deepEqual(messages[0], { event: 'Started', data: { contentLength: release.payload.length } });
  assert.deepEqual(messages.at(-1), { event: 'Finished' });
  const downloaded = messages.filter((m) => m.event === 'Progress').reduce((sum, m) => sum + m.data.chunkLength, 0);
  assert.equal(downloaded, release.payload.length);
  assert.ok(release.holdsMarker(release.program), 'the program file is the release');

  const oldPid = studio.studioPid();
  assert.ok(oldPid);
  // The old process may end before the driver has its answer: the restart is not waited for here.
  studio.scriptWithoutAnswer("window.__MARROWDESK__.invoke('plugin:process|restart');");
  await checkRestartedIntoRelease(studio, release, oldPid);
});
