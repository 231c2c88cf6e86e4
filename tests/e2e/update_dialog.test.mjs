// The update as the user meets it: signed in with an API key against the cloud stand-in, the
// gateway stand-in announces 3.2.0, the corner notice opens the dialog, the dialog shows the
// download's progress, and the program restarts into the signed release.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startStandIns } from '../fixtures/cloud/index.mjs';
import { pointAtStandIns, signInWithApiKey } from './support/cloud.mjs';
import { RELEASE_VERSION, checkRestartedIntoRelease, startRelease, stopStudios } from './support/release.mjs';
import { Studio, privateHome, waitFor } from './support/webdriver.mjs';

const home = privateHome();
let standIns;
let release;
let studio;

before(async () => {
  standIns = await startStandIns();
  standIns.gateway.state.studioUpdate = {
    version: RELEASE_VERSION, forceUpdate: false, notes: 'Faster start\nSafer sign-in', releaseUrl: 'http://127.0.0.1:9/releases',
  };
  release = await startRelease(home, { holdAt: 1 << 20 });
  studio = new Studio({ binary: release.program, env: { ...home.env, ...release.env } });
  await studio.start();
  await pointAtStandIns(studio, standIns);
});

after(async () => {
  await stopStudios(studio, release, home);
  await standIns?.close();
  await home.remove();
});

test('the dialog installs the announced update with its progress and the program restarts into it', async () => {
  await studio.clickText('Sign In', { within: 'header' });
  await signInWithApiKey(studio, 'header');

  // The checker asks the gateway once signed in, with the session and the running version.
  await studio.waitForText(`Version ${RELEASE_VERSION} is ready to install`);
  const [check] = standIns.gateway.requestsTo('/v1/studio/updates', 'GET');
  assert.equal(check.headers['x-studio-version'], '3.1.3');
  assert.equal(check.headers['x-organization-id'], 'org-1');
  await studio.clickText('Update', { within: '[role=status]' });

  await studio.waitForText('Update Available', { within: '[role=dialog]' });
  for (const line of [`Version ${RELEASE_VERSION}`, "What's New", 'Faster start', 'Safer sign-in']) {
    await studio.findByText(line, { within: '[role=dialog]' });
  }
  const oldPid = studio.studioPid();
  assert.ok(oldPid);
  await studio.clickText('Update Now');

  // The artifact's first mebibyte has arrived, the rest is held back: the dialog shows the part.
  const total = `${(release.payload.length / (1 << 20)).toFixed(1).replace(/\.0$/, '')} MB`;
  await studio.waitForText('Downloading...');
  await waitFor(async () => (await studio.text('[data-testid=update-size]')) === `1 MB / ${total}`, { what: 'the progress' });
  const percent = Number(await studio.script('return document.querySelector("[role=progressbar]").getAttribute("aria-valuenow")'));
  assert.equal(percent, Math.floor(((1 << 20) / release.payload.length) * 100));
  assert.equal(await studio.text('[role=dialog] button[disabled]'), 'Installing...');

  release.release();
  await checkRestartedIntoRelease(studio, release, oldPid);
});
