// Skills and test cases in the real window, reached through the sidebar: a skill written in the
// "Create Skill" dialog belongs to its project and is there again after a reload; test cases
// generated through the gateway stand-in for the fixture framework project's tools run against the
// real tools, one passing and one failing as designed, and the run history shows both runs.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';

import { assistantText, DEFAULT_API_KEY, startStandIns, toolCalls } from '../fixtures/cloud/index.mjs';
import { pointAtStandIns } from './support/cloud.mjs';
import {
  addHttpServerWithToken, closeDialog, copyFixtureProject, openSwitcher, sidebarText, startBearerServer, waitForSplashToGo, waitForStatus,
} from './support/project_shell.mjs';
import { privateHome, Studio, testWithScreenshots, waitFor } from './support/webdriver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const fixtures = path.resolve(here, '../fixtures');
const LONG = { timeoutMs: 90000 };

const OTHER = 'Bearer Notes';
const token = `tk-${process.pid}-5c1d`;
const bearerUrl = await startBearerServer(token);
const standIns = await startStandIns();
const { gateway } = standIns;

const home = privateHome();
const studio = new Studio({ binary: process.env.MARROWDESK_BINARY, env: home.env });
const test = testWithScreenshots(studio, home, 'skills-test-cases');

// A copy of the fixture framework project in the studio's home, where the folder browser starts.
const PROJECT = 'fixture-app';
const project = path.join(home.root, 'projects', PROJECT);
copyFixtureProject(project);

const SKILL = { name: 'release-notes', description: 'Writes release notes', content: 'List the **changes** first.' };

const PAGE = '[data-testid=page-area]';
const count = (css) => studio.script('return document.querySelectorAll(arguments[0]).length', [css]);
const stored = (key) => studio.script('return JSON.parse(localStorage.getItem(arguments[0]) || "null")', [key]);

// The first button within `within` whose text is `text`: found, or clicked.
const BUTTON = 'return [...document.querySelectorAll(arguments[0] + " button")].find((b) => b.textContent.trim() === arguments[1])';
const button = (text, within = PAGE) => waitFor(() => studio.findByScript(BUTTON, [within, text]), { what: `the button "${text}"` });
const clickButton = (text, within = PAGE) => studio.clickFound(BUTTON, [within, text]);

async function openPage(label, pathname) {
  await studio.clickText(label, { within: '[data-testid=sidebar]' });
  await waitFor(async () => (await studio.script('return location.pathname')) === pathname, { what: `the ${label} page` });
}

async function activate(name) {
  await openSwitcher(studio);
  await studio.clickText(name, { within: '[role=dialog]' });
  await waitFor(async () => (await sidebarText(studio, 'project-switcher-trigger')).startsWith(name), { what: `${name} to be active` });
  if (await studio.script('return Boolean(document.querySelector("[role=dialog]"))')) await closeDialog(studio);
}

// The names in the skill list.
const skillNames = () => studio.script(`return [...document.querySelectorAll('[aria-label="Skill list"] li button span:first-child')]
  .map((e) => e.textContent)`);

before(async () => {
  await studio.start();
  await waitForSplashToGo(studio);
  await pointAtStandIns(studio, standIns);
  await waitForSplashToGo(studio);
});

after(async () => {
  await studio.stop();
  await standIns.close();
  await home.remove();
});

test('the fixture project and an HTTP server open as two tabs', async () => {
  await studio.clickText('Add Server', { within: 'main' });
  await studio.clickText('Zandor Project');
  await studio.waitForText('projects', { within: '[role=dialog] ul' });
  await studio.clickText('Projects', { within: '[role=dialog] [role=group]' });
  const ROW = `return [...document.querySelectorAll('[role=dialog] ul button')].find((b) => b.textContent.includes('${PROJECT}'))`;
  await studio.clickFound(ROW);
  await studio.clickText('Open Project');
  await studio.waitForElement('[data-testid=sidebar]');
  await waitForStatus(studio, 'Connected');

  await openSwitcher(studio);
  await studio.clickText('Add New Project');
  await addHttpServerWithToken(studio, { name: OTHER, url: bearerUrl, token });
  await waitFor(async () => (await sidebarText(studio, 'tab-count')) === '2', { what: 'the second tab' });
  await waitForStatus(studio, 'Connected');
});

test('a skill created in the dialog lists for its project only', async () => {
  await activate(PROJECT);
  await openPage('Skills', '/skills/');
  await studio.waitForText(PROJECT, { within: `${PAGE} header` });
  await clickButton('Create Skill Manually');
  await studio.waitForText('Create Skill', { within: '[role=dialog]' });
  await studio.type('[role=dialog] input[placeholder="e.g. strategic-product-analysis"]', `  ${SKILL.name} `);
  await studio.type('[role=dialog] input[placeholder="Guide the LLM to create and analyze..."]', SKILL.description);
  await studio.type('[role=dialog] textarea', SKILL.content);
  await clickButton('Create Skill', '[role=dialog] footer');
  await waitFor(async () => (await count('[role=dialog]')) === 0, { what: 'the dialog to close' });

  await waitFor(async () => (await skillNames()).includes(SKILL.name), { what: 'the skill in the list' });
  await studio.waitForText('1 active', { within: `${PAGE} header` });
  // The new skill is selected: its instructions show through the Markdown view.
  assert.equal(await studio.script('const e = document.querySelector(arguments[0]); return e && e.textContent', [`${PAGE} strong`]), 'changes');
  const [saved] = await waitFor(() => stored(`marrowdesk_skills_${PROJECT}`), { what: 'the saved list' });
  assert.deepEqual({ name: saved.name, description: saved.description, content: saved.content, enabled: saved.enabled, files: saved.files },
    { ...SKILL, enabled: true, files: [] });

  await activate(OTHER);
  await openPage('Skills', '/skills/');
  await studio.waitForText(OTHER, { within: `${PAGE} header` });
  await studio.waitForText('No skills yet. Upload a skill folder or create one manually.');
  assert.deepEqual(await skillNames(), []);
  assert.equal(await stored('marrowdesk_skills_Bearer_Notes'), null);
});

test('after a reload the skill is there again for its project', async () => {
  await studio.navigate('marrowdesk-app://localhost/index.html');
  await studio.clickText(PROJECT, { within: 'main' });
  await studio.waitForElement('[data-testid=sidebar]');
  await waitForStatus(studio, 'Connected');
  await openPage('Skills', '/skills/');
  await waitFor(async () => (await skillNames()).includes(SKILL.name), { what: 'the skill after the reload' });
  assert.deepEqual(await skillNames(), [SKILL.name]);
  await studio.clickText(SKILL.name, { within: '[aria-label="Skill list"]' });
  await studio.waitForText(SKILL.description, { within: PAGE });
});

// The cases the stand-in's model writes: the first expects the greeting of Ada, the second that of
// Grace, each with the name as argument.
const GENERATED = {
  testCases: [
    {
      title: 'Greets Ada',
      scenario: 'The user wants a greeting',
      userPrompt: 'Greet Ada',
      expectedToolCalls: [{ toolName: 'show_greeting', arguments: [{ key: 'name', value: 'Ada' }] }],
      expectedOutput: 'A greeting for Ada',
    },
    {
      title: 'Greets Grace NEG',
      scenario: 'The model greets someone else',
      userPrompt: 'Greet Grace',
      expectedToolCalls: [{ toolName: 'show_greeting', arguments: [{ key: 'name', value: 'Grace' }] }],
      expectedOutput: 'A greeting for Grace',
    },
  ],
};

// The stand-in's model for a run: it greets " ADA " for Ada (the same name but for case and
// blanks) and Linus for Grace, then repeats what the tool answered.
function runReply(request) {
  const messages = request.json.messages;
  const tool = messages.find((m) => m.role === 'tool');
  if (tool) return assistantText(`The tool said: ${tool.content}`);
  const prompt = messages.find((m) => m.role === 'user').content;
  return toolCalls([{ id: `call_${prompt.length}`, name: 'show_greeting', arguments: { name: prompt === 'Greet Ada' ? ' ADA ' : 'Linus' } }]);
}

test('signed in, test cases are generated for the project\'s tools through the gateway', async () => {
  await openPage('Test Cases', '/test-cases/');
  await studio.waitForText('Sign in to use Test Cases', { exact: false });
  await clickButton('Sign In to Tinselgate');
  await studio.type('input[type=password]', DEFAULT_API_KEY);
  await studio.clickText('Sign In with API Key');
  await studio.waitForText(`Test Cases [${PROJECT}]`);

  gateway.clearRequests();
  gateway.scriptChat(assistantText(`Here they are:\n\`\`\`json\n${JSON.stringify(GENERATED, null, 2)}\n\`\`\``), runReply, runReply, runReply, runReply);
  const generate = await button('AI Generate Test Cases');
  await waitFor(async () => (await studio.property(generate, 'disabled')) === false, { ...LONG, what: 'the tool list' });
  await studio.click(generate);
  await studio.waitForText('Greets Ada', { within: '[aria-label="Test case list"]' });
  await studio.findByText('Greets Grace NEG', { within: '[aria-label="Test case list"]' });

  const [request] = gateway.requestsTo('/v1/chat/completions', 'POST');
  assert.equal(request.headers.authorization.startsWith('Bearer '), true);
  assert.equal(request.json.tools, undefined);
  const prompt = request.json.messages[1].content;
  assert.match(prompt, /^- show_greeting: Greets someone, shown by the greeting widget\n {2}Parameters: name \(string: Who to greet\)$/m);
  assert.match(prompt, /^- whoami: /m);
});

test('Run All runs both against the real tool: one passes, one fails, and the history shows both', async () => {
  await clickButton('Settings');
  await studio.clickFound(`return [...document.querySelectorAll('[aria-label="Test Settings"] label')]
    .find((l) => l.textContent.startsWith('Tool + Arguments')).querySelector('input')`);
  await studio.waitForText('Runs call the tools without asking for approval.');
  await clickButton('Run All');

  const badges = () => studio.script(`return [...document.querySelectorAll('[aria-label="Test case list"] li')]
    .map((li) => [li.querySelector('button').textContent, (li.querySelector('button + *') || {}).textContent || ''])`);
  await waitFor(async () => JSON.stringify(await badges()) === JSON.stringify([['Greets Ada', 'PASS'], ['Greets Grace NEG', 'FAIL']]),
    { ...LONG, what: 'both runs to end' });

  // The real tool answered both calls, and its answers went back to the model.
  const continuations = gateway.requestsTo('/v1/chat/completions', 'POST')
    .map((r) => r.json.messages.find((m) => m.role === 'tool')).filter(Boolean).map((m) => m.content);
  assert.deepEqual(continuations, ['Hello,  ADA !', 'Hello, Linus!']);

  const history = await stored(`marrowdesk_test_run_history_${PROJECT}`);
  assert.deepEqual(history.map((r) => [r.status, r.toolCallsMatched]), [['failed', false], ['passed', true]]);

  await clickButton('Results & Runs');
  const results = '[aria-label="Results & Runs"]';
  await studio.waitForText('Total Runs', { within: results });
  const figures = await studio.script(`return [...document.querySelectorAll(arguments[0] + ' .grid > div')].map((d) => d.innerText.replace(/\\s+/g, ' ').trim())`, [results]);
  assert.deepEqual(figures, ['Total Runs 2', 'Passed 1', 'Failed 1', 'Pass Rate 50%']);
  const rows = await studio.script(`return [...document.querySelectorAll(arguments[0] + ' tbody tr')].map((tr) => [...tr.cells].slice(0, 2).map((c) => c.textContent))`, [results]);
  assert.deepEqual(rows, [['Greets Grace NEG', 'FAIL'], ['Greets Ada', 'PASS']]);
});

test('a run\'s formatted view shows the greeting widget outside the application\'s origin', async () => {
  await studio.clickText('Greets Ada', { within: '[aria-label="Test case list"]' });
  const editor = '[aria-label="Test case"]';
  // The view folds the blanks of the model's text.
  await studio.waitForText('The tool said: Hello, ADA !', { within: editor, exact: false });
  await waitFor(async () => (await count(`${editor} iframe`)) === 1, { ...LONG, what: 'the widget frame' });
  const frame = await studio.script(`const f = document.querySelector(arguments[0] + " iframe");
    return { src: f.src, sandbox: f.getAttribute("sandbox") || "", page: location.origin }`, [editor]);
  assert.ok(!frame.src.startsWith(frame.page) || !frame.sandbox.includes('allow-same-origin'), JSON.stringify(frame));
  assert.ok(frame.sandbox.length > 0, 'the frame is sandboxed');
});
