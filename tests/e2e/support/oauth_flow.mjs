// Steps of an OAuth sign-in in the window that several tests take: the system browser played by a
// recording xdg-open, the authentication card's client and authorization steps, and the second
// launch that hands the return to the running studio.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';

import { waitFor, xdgOpenStub } from './webdriver.mjs';

// The home's environment with an xdg-open that records each address it is given; `opened()` reads them.
export function recordingBrowser(home) {
  const file = path.join(home.root, 'opened.txt');
  const PATH = xdgOpenStub(home, `printf '%s\\n' "$1" >> "$MD_OPENED_FILE"`);
  const opened = () => (existsSync(file) ? readFileSync(file, 'utf8').split('\n').filter(Boolean) : []);
  return { env: { ...home.env, PATH, MD_OPENED_FILE: file }, opened };
}

// The badges of the authentication card of the project named `name`; null without that card.
export const authCardBadges = (studio, name) => studio.script(`
  const card = [...document.querySelectorAll('[data-testid=auth-card]')].find((c) => c.textContent.includes(arguments[0]));
  return card ? [...card.querySelectorAll('[data-testid=auth-badges] > *')].map((b) => b.textContent) : null;`, [name]);

// From a discovered card: dynamic registration and the start of the authorization; answers the
// address the browser was asked to open.
export async function registerAndAuthorize(studio, opened) {
  const before = opened().length;
  await studio.clickText('Register Client');
  await studio.waitForText('✓ Client registered!');
  await studio.clickText('Authorize Session');
  await studio.waitForText('OAuth flow started in browser');
  const list = await waitFor(() => (opened().length > before ? opened() : null), { what: 'the authorization address to be opened' });
  return list[before];
}

// The second launch that the desktop makes of a link; answers its output.
export async function launchWith(binary, env, link) {
  const second = spawn(binary, [link], { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  second.stdout.on('data', (c) => { output += c; });
  second.stderr.on('data', (c) => { output += c; });
  const code = await new Promise((resolve) => second.on('exit', resolve));
  assert.equal(code, 0, output);
  return output;
}
