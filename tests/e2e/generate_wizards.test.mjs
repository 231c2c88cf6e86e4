// The create-project and generate wizards in the real window, with the framework CLI played by the
// npx stand-in first on the studio's PATH, and an OpenAPI document served on loopback.
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { keepScreenshot, studioForFile, waitFor } from './support/webdriver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const STAND_IN = path.resolve(here, '../fixtures/generation/npx_stand_in.mjs');
const PETS = readFileSync(path.resolve(here, '../../web/tests/fixtures/spec-import/openapi30-pets.json'));
const APP_ORIGIN = 'marrowdesk-app://localhost';

// `npx` runs the stand-in; the mode file switches its "init" to failing between tests.
const tools = mkdtempSync(path.join(os.tmpdir(), 'md-e2e-npx-'));
const modeFile = path.join(tools, 'init-mode');
const callsFile = path.join(tools, 'calls.txt');
mkdirSync(path.join(tools, 'bin'));
writeFileSync(path.join(tools, 'bin/npx'),
  `#!/bin/sh\nSTAND_IN_INIT="$(cat '${modeFile}' 2>/dev/null)" exec '${process.execPath}' '${STAND_IN}' "$@"\n`);
chmodSync(path.join(tools, 'bin/npx'), 0o755);
const setInitMode = (mode) => writeFileSync(modeFile, mode);
const initCalls = () => (existsSync(callsFile) ? readFileSync(callsFile, 'utf8') : '').split('\n').filter((l) => l.includes('[init]')).length;

// The document server answers the page's own cross-origin reads.
const documents = http.createServer((request, response) => {
  const cors = { 'access-control-allow-origin': APP_ORIGIN };
  if (request.url === '/pets.json') response.writeHead(200, { ...cors, 'content-type': 'application/json' }).end(PETS);
  else response.writeHead(404, 'Not Found', cors).end('missing');
});
await new Promise((resolve) => documents.listen(0, '127.0.0.1', resolve));
const documentBase = `http://127.0.0.1:${documents.address().port}`;

// A plain static server, as most servers of published documents are: no CORS header at all.
const plainDocuments = http.createServer((request, response) => {
  if (request.url === '/petstore-3.1.json') response.writeHead(200, { 'content-type': 'application/json' }).end(PETS);
  else response.writeHead(404, 'Not Found').end('missing');
});
await new Promise((resolve) => plainDocuments.listen(0, '127.0.0.1', resolve));
const plainBase = `http://127.0.0.1:${plainDocuments.address().port}`;

after(async () => {
  await new Promise((resolve) => documents.close(resolve));
  await new Promise((resolve) => plainDocuments.close(resolve));
  rmSync(tools, { recursive: true, force: true });
});

const { studio, home } = studioForFile({
  env: {
    PATH: `${path.join(tools, 'bin')}${path.delimiter}${process.env.PATH}`,
    STAND_IN_CALLS: callsFile,
    // npx calls handed to the real npx never reach the registry.
    npm_config_offline: 'true',
  },
});

const ESCAPE = '\uE00C';
const ENTER = '\uE007';
const dialogTitles = () => studio.script('return Array.from(document.querySelectorAll("[role=dialog] h2"), (h) => h.textContent)');
const focusInDialog = () => studio.script(
  'const dialogs = document.querySelectorAll("[role=dialog]"); return dialogs.length > 0 && dialogs[dialogs.length - 1].contains(document.activeElement)');

// Escape where the focus is closes the top dialog and leaves the focus in the one below, if any.
async function escapeCloses(remaining) {
  await studio.pressKey(ESCAPE);
  await waitFor(async () => JSON.stringify(await dialogTitles()) === JSON.stringify(remaining),
    { what: `Escape to leave the dialogs ${JSON.stringify(remaining)}` });
  if (remaining.length > 0) assert.ok(await focusInDialog(), `the focus left the dialog "${remaining.at(-1)}"`);
}

const logLines = () => studio.script(
  'return Array.from(document.querySelectorAll("[data-testid=cli-output] [data-kind]"), (l) => l.textContent)');
const buttonEnabled = async (text) => !(await studio.property(await studio.findByText(text), 'disabled'));

async function openCreateWizard() {
  await studio.clickText('Create Zandor Project');
  await studio.waitForText('Create MCP Project');
  // Synchronous commands run one at a time: the listing waits behind the environment check.
  await studio.waitForText(home.root, { timeoutMs: 60000 });
}

async function clickButton(text) {
  const reference = await studio.script(
    'return Array.from(document.querySelectorAll("button")).find((b) => b.textContent.trim() === arguments[0]) || null', [text]);
  if (!reference) throw new Error(`no button ${text}`);
  await studio.click(`element:${Object.values(reference)[0]}`);
}

// The driver types no empty text: a field is cleared first, then given what it should hold.
async function setField(css, text) {
  await studio.request('POST', `/session/${studio.session}/element/${await studio.elementIdOf(css)}/clear`, {});
  if (text) await studio.type(css, text);
}

// "Start", or "Retry" after a failed run.
async function fillAndStart({ name, author = '', run = 'Start' }) {
  await setField('input[placeholder="my-mcp-server"]', name);
  await setField('input[placeholder="Your name"]', author);
  await waitFor(() => buttonEnabled('Create Project'), { timeoutMs: 60000, what: '"Create Project" to be enabled' });
  await keepScreenshot(studio, home, 'create-project-details.png');
  await studio.clickText('Create Project');
  await studio.clickText(run);
}

test('"Create App" runs the framework CLI through the wizard and reaches step 3', async () => {
  await studio.waitForText('No projects yet');
  await waitFor(async () => !(await studio.script('return Boolean(document.querySelector("[data-testid=splash-screen]"))')),
    { what: 'the splash to fade' });
  await studio.clickText('Generate', { within: 'main' });
  await studio.waitForText('Generate MCP App');
  await studio.clickText('Create App');
  await openCreateWizard();
  await fillAndStart({ name: 'made-app' });
  await studio.waitForText('Project Created!', { timeoutMs: 60000 });
  await studio.findByText('made-app');
  assert.ok(existsSync(path.join(home.root, 'made-app/src/index.ts')));
  await keepScreenshot(studio, home, 'create-project-done.png');
  // The step's buttons went with it: Escape still closes the wizard, then "Generate MCP App".
  assert.ok(await focusInDialog(), 'the focus left the wizard after "Done"');
  await escapeCloses(['Generate MCP App']);
  await escapeCloses([]);
  await studio.clickText('Generate', { within: 'main' });
  await studio.waitForText('Generate MCP App');
  await studio.clickText('Create App');
});

test('a failing CLI shows "Error: " and the backend\'s text, "Retry" clears the log, and a refused author shows its reason', async () => {
  setInitMode('fail');
  await openCreateWizard();
  await fillAndStart({ name: 'broken-app' });
  await studio.waitForText('Error: Project creation failed', { timeoutMs: 60000 });
  await studio.findByText('Project creation failed');
  assert.ok((await logLines()).includes('Scaffolding broken-app'));

  await studio.clickText('Retry');
  await waitFor(() => initCalls() === 3, { timeoutMs: 60000, what: 'the second failing run' });
  await studio.waitForText('Retry', { timeoutMs: 60000 });
  const lines = await logLines();
  assert.equal(lines.filter((l) => l.startsWith('Creating project "broken-app"')).length, 1);
  assert.equal(lines.at(-1), 'Error: Project creation failed');
  await keepScreenshot(studio, home, 'create-project-failed.png');

  setInitMode('');
  await studio.clickText('Back');
  await fillAndStart({ name: 'refused-app', author: '-x', run: 'Retry' });
  await studio.waitForText('Error: Failed to start npx: the author cannot be passed safely (it begins with "-")');
  assert.equal(initCalls(), 3);
  assert.equal(existsSync(path.join(home.root, 'refused-app')), false);
  await studio.clickText('Back');
  await studio.clickText('Cancel');
  await waitFor(async () => (await studio.script('return document.querySelectorAll("[role=dialog]").length')) === 1, { what: 'the wizard to close' });
});

// Every entry under a folder, hidden ones too: file contents by relative path, folders as "dir".
function folderContents(root, relative = '') {
  const out = {};
  for (const entry of readdirSync(path.join(root, relative), { withFileTypes: true })) {
    const name = path.join(relative, entry.name);
    if (entry.isDirectory()) Object.assign(out, { [name]: 'dir' }, folderContents(root, name));
    else out[name] = readFileSync(path.join(root, name), 'base64');
  }
  return out;
}

test('creating or generating into an existing project folder says so and changes none of its files', async () => {
  const project = path.join(home.root, 'deploy-me');
  const files = {
    'package.json': '{"name":"deploy-me","dependencies":{"@quellwork/core":"^1.0.0"}}\n',
    'src/index.ts': 'export default 1;\n',
    'src/modules/calculator/calculator.module.ts': 'export class CalculatorModule {}\n',
    '.env.example': 'KEEP=1\n',
  };
  for (const [name, text] of Object.entries(files)) {
    mkdirSync(path.dirname(path.join(project, name)), { recursive: true });
    writeFileSync(path.join(project, name), text);
  }
  const before = folderContents(project);
  const calls = initCalls();
  const notice = `Error: A folder named "deploy-me" already exists in ${home.root}: choose another name or folder`;

  await openCreateWizard();
  await fillAndStart({ name: 'deploy-me' });
  await studio.waitForText(notice, { timeoutMs: 60000 });
  await keepScreenshot(studio, home, 'create-project-folder-taken.png');
  await studio.clickText('Back');
  await studio.clickText('Cancel');

  await studio.clickText('API to MCP');
  await setField('input[placeholder$="swagger.json"]', `${documentBase}/pets.json`);
  await studio.clickText('Continue with Swagger');
  await studio.waitForText('Generate from API Spec');
  await studio.waitForText(home.root, { timeoutMs: 60000 });
  await setField('input[placeholder="my-api-mcp"]', 'deploy-me');
  await waitFor(() => buttonEnabled('Generate Project'), { what: '"Generate Project" to be enabled' });
  await studio.clickText('Generate Project');
  await studio.clickText('Start');
  await studio.waitForText(notice, { timeoutMs: 60000 });
  await keepScreenshot(studio, home, 'generate-folder-taken.png');
  await studio.clickText('Back');
  await studio.clickText('Cancel');
  await waitFor(async () => (await studio.script('return document.querySelectorAll("[role=dialog]").length')) === 1, { what: 'the wizard to close' });

  assert.deepEqual(folderContents(project), before);
  assert.equal(initCalls(), calls);
});

test('a document served without a CORS header opens the wizard on Enter, read through the backend; Escape closes each dialog in turn', async () => {
  await studio.clickText('API to MCP');
  const field = 'input[placeholder$="swagger.json"]';
  await setField(field, `${plainBase}/missing.json`);
  await studio.type(field, ENTER);
  await studio.waitForText('Failed to fetch OpenAPI spec: 404');
  await setField(field, 'http://127.0.0.1:1/petstore-3.1.json');
  await studio.type(field, ENTER);
  await studio.waitForText('Failed to fetch OpenAPI spec: http://127.0.0.1:1/petstore-3.1.json could not be reached', { exact: false, timeoutMs: 60000 });

  await setField(field, `${plainBase}/petstore-3.1.json`);
  await studio.type(field, ENTER);
  await studio.waitForText('Generate from API Spec', { timeoutMs: 60000 });
  await studio.waitForText('Pet Store • openapi');
  await keepScreenshot(studio, home, 'generate-without-cors.png');
  // Escape leaves the wizard for the API-to-MCP step, where it closes the dialog too.
  await escapeCloses(['Generate MCP App']);
  await escapeCloses([]);
  await studio.clickText('Generate', { within: 'main' });
  await studio.waitForText('Generate MCP App');
});

test('"API to MCP" reports an address that answers 404', async () => {
  await studio.clickText('API to MCP');
  await setField('input[placeholder$="swagger.json"]', `${documentBase}/missing.json`);
  await studio.clickText('Continue with Swagger');
  await studio.waitForText('Failed to fetch OpenAPI spec: 404 Not Found');
});

test('a loopback OpenAPI document generates a project whose tab opens in the studio', async () => {
  await setField('input[placeholder$="swagger.json"]', `${documentBase}/pets.json`);
  await studio.clickText('Continue with Swagger');
  await studio.waitForText('Generate from API Spec');
  await studio.waitForText('Pet Store • openapi');
  await studio.waitForText('5 of 5 selected');
  await studio.waitForText(home.root, { timeoutMs: 60000 });
  await waitFor(() => buttonEnabled('Generate Project'), { what: '"Generate Project" to be enabled' });
  await keepScreenshot(studio, home, 'generate-configure.png');
  await studio.clickText('Generate Project');

  // Everything step 2 drew before step 3 replaced it.
  await studio.script(`
    window.__seen = { percents: [], lines: [] };
    new MutationObserver(() => {
      const percent = document.querySelector('[data-testid=run-percent]');
      if (percent) window.__seen.percents.push(percent.textContent);
      for (const line of document.querySelectorAll('[data-testid=cli-output] [data-kind]')) {
        const text = line.textContent;
        if (!window.__seen.lines.includes(text)) window.__seen.lines.push(text);
      }
    }).observe(document.body, { subtree: true, childList: true, characterData: true });`);
  await studio.clickText('Start');
  await studio.waitForText('Project Created!', { timeoutMs: 120000 });
  const seen = await studio.script('return window.__seen');
  assert.ok(seen.percents.includes('100%'), `percents seen: ${seen.percents}`);
  for (const line of ['✓ Generated authentication guard', '✓ Registered all modules in app.module.ts', '✓ Generated TypeScript types']) {
    assert.ok(seen.lines.includes(line), `no line ${line} in ${JSON.stringify(seen.lines)}`);
  }
  await studio.findByText('5 tools generated');
  const project = path.join(home.root, 'pet-store');
  assert.ok(existsSync(path.join(project, '.env.example')));
  await keepScreenshot(studio, home, 'generate-done.png');

  // The section's heading reads the same.
  await clickButton('Open in Marrowdesk');
  await studio.waitForElement('[data-testid=project-switcher-trigger]');
  // The name is cut to fit, which the driver's visible text leaves out.
  const trigger = () => studio.script('return document.querySelector("[data-testid=project-switcher-trigger]").textContent');
  await waitFor(async () => (await trigger()).includes('pet-store'), { what: 'the new tab' });
  assert.equal(await studio.script('return document.querySelector("[data-testid=tab-count]")'), null);
  assert.equal(await studio.script('return document.querySelectorAll("[role=dialog]").length'), 0);
});
