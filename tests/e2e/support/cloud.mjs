// Points a started studio's page at the cloud and gateway stand-ins: the store settings are
// written once the splash is over, then the page loads again to read them.
import { waitFor } from './webdriver.mjs';

export async function pointAtStandIns(studio, { cloud, gateway }) {
  await waitFor(async () => (await studio.script('return sessionStorage.getItem("zandor_splash_shown")')) === 'true',
    { what: 'the splash to end' });
  await studio.script(`
    localStorage.setItem('tinselgate_api_url', arguments[0]);
    localStorage.setItem('tinselgate_auth_url', arguments[1]);
    localStorage.setItem('gateway_url', arguments[2]);`, [cloud.apiUrl, cloud.authUrl, gateway.url]);
  await studio.navigate('marrowdesk-app://localhost/index.html');
}
