// The home canvas and a deployment in the real window: the fixture project's tools on the graph,
// a tool run from the executor, and "Deploy" against the cloud stand-in, whose storage route keeps
// the uploaded archive.
import assert from 'node:assert/strict';
import { existsSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { signInWithApiKey, studioAtStandIns } from './support/cloud.mjs';
import { copyFixtureProject } from './support/project_shell.mjs';
import { waitFor } from './support/webdriver.mjs';

const SECRET = 'secret-value-never-logged';
const { home, cloud, studio } = await studioAtStandIns();
const tempFolder = home.env.TMPDIR;

const folder = path.join(home.root, 'deploy-me');
copyFixtureProject(folder);
writeFileSync(path.join(folder, '.env'), `FIXTURE_GREETING=hello\nDEPLOY_SECRET=${SECRET}\n`);
writeFileSync(path.join(folder, '.env.local'), `LOCAL_SECRET=${SECRET}\n`);


// The names in a ZIP archive's central directory.
function zipNames(bytes) {
  const names = [];
  for (let at = bytes.indexOf(Buffer.from([0x50, 0x4b, 1, 2])); at >= 0; at = bytes.indexOf(Buffer.from([0x50, 0x4b, 1, 2]), at + 4)) {
    const length = bytes.readUInt16LE(at + 28);
    names.push(bytes.subarray(at + 46, at + 46 + length).toString('utf8'));
  }
  return names;
}

test('the canvas runs a tool, and "Deploy" uploads the project without its .env file until it is live', async () => {
  await studio.clickText('Add Server', { within: 'main' });
  await studio.clickText('Zandor Project');
  await studio.clickText('deploy-me', { within: '[role=dialog]' });
  await studio.clickText('Open Project');
  await waitFor(async () => (await studio.script('const e = document.querySelector("[data-testid=sidebar-status]"); return e && e.textContent')) === 'Connected',
    { timeoutMs: 90000, what: 'the project to connect' });

  const footer = '[data-testid=sidebar-account]';
  await studio.clickText('Connect to Tinselgate', { within: footer });
  await signInWithApiKey(studio, footer);

  await studio.click('[data-testid=sidebar] a[href="/"]');
  await studio.waitForText('App Canvas');
  await studio.waitForElement('[data-testid=tools-canvas] [data-testid=canvas-node]');
  await studio.clickText('show_greeting', { within: '[data-testid=tools-canvas]', exact: true });
  await studio.type('[data-testid=tool-executor] [name=name]', 'Ada');
  await studio.clickText('Execute Tool', { within: '[data-testid=tool-executor]' });
  await waitFor(async () => (await studio.script('return document.querySelector("[data-testid=executor-result]")?.textContent ?? ""')).includes('Hello, Ada!'),
    { timeoutMs: 30000, what: 'the tool reply' });
  await studio.waitForElement('[data-testid=tool-executor] [data-testid=widget-frame]');
  await studio.click('[data-testid=tool-executor] button[aria-label=Close]');

  await waitFor(() => studio.script('return Boolean(document.querySelector(\'select[aria-label="Cloud project"] option[value="notes-server"]\'))'),
    { what: 'the deployable projects' });
  await studio.script(`
    const select = document.querySelector('select[aria-label="Cloud project"]');
    const set = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set;
    set.call(select, 'notes-server');
    select.dispatchEvent(new Event('change', { bubbles: true }));`);
  await studio.clickText('Deploy');
  await studio.waitForText('Deployment Live', { timeoutMs: 60000 });

  const [id] = Object.keys(cloud.state.deployments);
  const deployment = cloud.state.deployments[id];
  assert.equal(deployment.upload.contentType, 'application/zip');
  const names = zipNames(deployment.upload.bytes);
  assert.ok(names.includes('package.json'), names.join(' '));
  assert.ok(!names.includes('.env') && names.includes('.env.local'), names.join(' '));
  assert.equal(deployment.environmentVariables.DEPLOY_SECRET, SECRET);
  assert.deepEqual(existsSync(tempFolder) ? readdirSync(tempFolder).filter((n) => n.startsWith('zandor_deploy_')) : [], []);
  assert.ok(!studio.output.includes(SECRET), 'an environment value reached the program output');
});
