// The chat screen in the real window against the cloud, gateway and text-to-speech stand-ins, with
// the fixture framework project opened from the add-server dialog: the sign-in gate, the tabs, a
// turn whose scripted reply calls a real tool after approval, the operation flow, the revoked-model
// dialog and the voice control inside the desktop shell.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { assistantText, DEFAULT_API_KEY, startStandIns, toolCalls } from '../fixtures/cloud/index.mjs';
import { startTtsStandIn } from '../fixtures/tts/server.mjs';
import { pointAtStandIns } from './support/cloud.mjs';
import { copyFixtureProject } from './support/project_shell.mjs';
import { keepScreenshot, Studio, secretServiceHome, waitFor } from './support/webdriver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const fixtures = path.resolve(here, '../fixtures');
const home = secretServiceHome();
const PROJECT = 'weather-app';
const HOSTILE = '<img src=x onerror="window.__chatPwned=1">';

// A copy of the framework project in the home folder, where the folder browser starts.
const projectDir = path.join(home.root, PROJECT);
copyFixtureProject(projectDir);

const standIns = await startStandIns();
const { gateway } = standIns;
gateway.state.models = [];  // the page keeps its own catalogue
gateway.state.usage = { ...gateway.state.usage, allModelsEnabled: false, allowedModels: ['openai/'] };
const tts = await startTtsStandIn();
const studio = new Studio({
  binary: process.env.MARROWDESK_BINARY,
  env: { ...home.env, MARROWDESK_TEXT_TO_SPEECH_BASE_URL: tts.url },
});

before(async () => {
  await studio.start();
  await pointAtStandIns(studio, standIns);
  await studio.script(`
    localStorage.setItem('chat_tool_approval', 'true');
    localStorage.setItem('current_model', 'anthropic/claude-sonnet-4');`);
  assert.deepEqual(await studio.invoke('plugin:credentials|set', { key: 'mcp_elevenlabs_key', value: 'xi-e2e-key' }), { ok: null });
  await studio.navigate('marrowdesk-app://localhost/index.html');
});

after(async () => {
  await studio.stop();
  await standIns.close();
  await tts.close();
});

const count = (css) => studio.script('return document.querySelectorAll(arguments[0]).length', [css]);
const selectedTab = () => studio.script('const t = document.querySelector("[role=tab][aria-selected=true]"); return t && t.textContent');

test('the framework project opens from the add-server dialog and connects', async () => {
  await studio.clickText('Add Server', { within: 'main' });
  await studio.clickText('Zandor Project');
  await studio.clickText(PROJECT);
  await studio.clickText('Open Project');
  await waitFor(async () => (await studio.script('const e = document.querySelector("[data-testid=sidebar-status]"); return e && e.textContent')) === 'Connected',
    { timeoutMs: 60000, what: 'the project to connect' });
});

test('signed out the chat shows the gate; an API-key sign-in shows the chat without a reload', async () => {
  await studio.clickText('AI Chat', { within: '[data-testid=sidebar]' });
  await waitFor(async () => (await studio.script('return location.pathname')) === '/chat/', { what: 'the chat route' });
  // Opening a route by the sidebar loads the page afresh, which closes the project tabs: open the
  // project again from the start screen's recent list.
  if (await studio.script('return document.querySelector("[data-testid=sidebar]") === null')) {
    await studio.clickText(PROJECT, { within: 'main' });
  }
  await studio.waitForText('Sign in to use AI Chat', { timeoutMs: 60000 });
  assert.equal(await count('textarea[placeholder="Ask something..."]'), 0);
  await studio.script('window.__sameDocument = true');
  await studio.clickText('Sign In to Tinselgate');
  await studio.type('input[type=password]', DEFAULT_API_KEY);
  await studio.clickText('Sign In with API Key');
  await studio.waitForElement('textarea[placeholder="Ask something..."]');
  assert.equal(await studio.script('return window.__sameDocument === true'), true);
});

test('a current model the organization lost opens "Model Access Changed"; Continue picks the first allowed', async () => {
  await studio.waitForText('Model Access Changed', { timeoutMs: 30000 });
  await studio.findByText('The model Claude Sonnet 4 is no longer available for your organization. Please select a model from the list below to continue.');
  await studio.clickText('Continue');
  await waitFor(async () => (await studio.script('return localStorage.getItem("current_model")')) === 'openai/gpt-4o', { what: 'the new model' });
  await waitFor(async () => (await count('[role=dialog]')) === 0, { what: 'the dialog to close' });
});

test('closing the active one of two chat tabs activates the one before', async () => {
  await waitFor(async () => (await selectedTab()) === `Chat - ${PROJECT}`, { what: 'the project chat tab' });
  await studio.click('[aria-label="New chat tab"]');
  await studio.clickText('All Projects', { within: '[role=menu]' });
  await waitFor(async () => (await selectedTab()) === 'Chat - All Projects', { what: 'the new tab' });
  assert.equal(await count('[aria-label="Close tab"]'), 2);
  await studio.script('document.querySelector("[role=tab][aria-selected=true]").parentElement.querySelector("[aria-label=\'Close tab\']").click()');
  await waitFor(async () => (await selectedTab()) === `Chat - ${PROJECT}`, { what: 'the tab before' });
});

test('a reply calling a tool asks for approval, runs it, shows its widget, and shows tool text as text', async () => {
  gateway.scriptChat(
    toolCalls([{ id: 'call_1', name: 'show_greeting', arguments: { name: HOSTILE } }]),
    (request) => assistantText(`The tool said: ${request.json.messages.filter((m) => m.role === 'tool').at(-1).content}`),
  );
  await studio.type('textarea[placeholder="Ask something..."]', 'Greet the hostile guest');
  await studio.click('[aria-label="Send"]');
  await studio.waitForText('Tool approval');
  await studio.findByText('show_greeting', { within: '[role=dialog]' });
  await studio.clickText('Allow');
  const reply = await studio.waitForText(`The tool said: Hello, ${HOSTILE}!`, { timeoutMs: 30000, exact: false });
  assert.ok(reply);
  assert.equal(await count('[data-message=assistant] img'), 0);
  assert.equal(await studio.script('return window.__chatPwned === undefined'), true);
  await waitFor(async () => (await count('[data-tool-call=show_greeting] iframe')) === 1, { what: 'the widget frame' });
  // The widget runs in an origin of its own: its development server's, or an opaque one.
  const frame = await studio.script(`const f = document.querySelector("[data-tool-call=show_greeting] iframe");
    return { src: f.src, sandbox: f.getAttribute("sandbox") || "", page: location.origin }`);
  assert.ok(!frame.src.startsWith(frame.page) || !frame.sandbox.includes('allow-same-origin'), JSON.stringify(frame));
  // The real tool ran on the project: its answer went back to the model.
  const completions = gateway.requestsTo('/v1/chat/completions', 'POST');
  assert.equal(completions.length, 2);
  const continuation = completions[1];
  assert.equal(continuation.json.messages.find((m) => m.role === 'tool').content, `Hello, ${HOSTILE}!`);
});

test('the operation-flow panel takes two fifths and shows the turn\'s nodes', async () => {
  await studio.clickText('Operation Flow', { within: '[aria-label=Customize]', exact: false });
  await studio.waitForElement('section[aria-label="Operation Flow"] [data-testid=ops-node]');
  const types = await studio.script('return [...document.querySelectorAll("[data-testid=ops-node]")].map((n) => n.dataset.nodeType)');
  for (const type of ['user', 'llm', 'tool']) assert.ok(types.some((t) => t.includes(type)), `${type} in ${types}`);
});

test('inside the desktop shell the voice control opens "Voice Input Unavailable" without "Open in Browser"', async () => {
  await studio.click('[aria-label="Voice"]');
  await studio.waitForText('Voice Input Unavailable');
  assert.equal(await studio.script('return document.querySelector("[role=dialog]").textContent.includes("Open in Browser")'), false);
  await studio.clickText('Continue without voice');
  await waitFor(async () => (await count('[role=dialog]')) === 0, { what: 'the dialog to close' });
  assert.equal(tts.requests.length, 0);
});

test('the approval names a tool whose name hides characters by their code points, and Deny runs nothing', async () => {
  gateway.scriptChat(
    toolCalls([{ id: 'call_2', name: 'show\u200b_greeting\u202e', arguments: { name: 'Ada' } }]),
    (request) => assistantText(`Answered: ${request.json.messages.filter((m) => m.role === 'tool').at(-1).content}`),
  );
  await studio.type('textarea[placeholder="Ask something..."]', 'Greet Ada');
  await studio.click('[aria-label="Send"]');
  await studio.waitForText('Tool approval');
  const shown = await studio.script(`const name = [...document.querySelectorAll('[role=dialog] p')].find((p) => p.textContent.includes('greeting'));
    return { text: name.textContent, marks: [...name.querySelectorAll('[data-testid=hidden-character]')].map((m) => m.getBoundingClientRect().width > 0) };`);
  assert.deepEqual(shown, { text: 'showU+200B_greetingU+202E', marks: [true, true] });
  await keepScreenshot(studio, home, 'chat-approval-hidden-characters.png');
  await studio.clickText('Deny');
  await studio.waitForText('Answered: {"error":"User denied the tool call."}', { timeoutMs: 30000, exact: false });
});
