// The cloud and gateway stand-ins around a studio in the real window.
import { after, before } from 'node:test';

import { DEFAULT_API_KEY, startStandIns } from '../../fixtures/cloud/index.mjs';
import { Studio, privateHome, waitFor, xdgOpenStub } from './webdriver.mjs';

// Points a started studio's page at the cloud and gateway stand-ins: the store settings are
// written once the splash is over, then the page loads again to read them.
export async function pointAtStandIns(studio, { cloud, gateway }) {
  await waitFor(async () => (await studio.script('return sessionStorage.getItem("zandor_splash_shown")')) === 'true',
    { what: 'the splash to end' });
  await studio.script(`
    localStorage.setItem('tinselgate_api_url', arguments[0]);
    localStorage.setItem('tinselgate_auth_url', arguments[1]);
    localStorage.setItem('gateway_url', arguments[2]);`, [cloud.apiUrl, cloud.authUrl, gateway.url]);
  await studio.navigate('marrowdesk-app://localhost/index.html');
}

// A studio in a private home, pointed at freshly started stand-ins by the file's `before` hook and
// stopped with them by its `after` hook. `xdgOpen(home)` gives the shell text of its xdg-open.
export async function studioAtStandIns({ xdgOpen = () => 'exit 0' } = {}) {
  const home = privateHome();
  const PATH = xdgOpenStub(home, xdgOpen(home));
  const standIns = await startStandIns();
  const studio = new Studio({ binary: process.env.MARROWDESK_BINARY, env: { ...home.env, PATH } });
  before(async () => {
    await studio.start();
    await pointAtStandIns(studio, standIns);
  });
  after(async () => {
    await studio.stop();
    await standIns.close();
    await home.remove();
  });
  return { home, standIns, cloud: standIns.cloud, studio };
}

// Signs in with the stand-in's API key from the open sign-in dialog and waits for the account's
// name `within` the given part of the page.
export async function signInWithApiKey(studio, within) {
  await studio.type('input[type=password]', DEFAULT_API_KEY);
  await studio.clickText('Sign In with API Key');
  await studio.waitForText('Ada Lovelace', { within });
}
