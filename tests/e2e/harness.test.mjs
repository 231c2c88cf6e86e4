// The harness's element, typing and prompt helpers, against the app page and a small form built
// in it.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import http from 'node:http';
import { test } from 'node:test';

import { Studio, exitCodeOf, processEnded, studioForFile, waitFor } from './support/webdriver.mjs';

const { studio } = studioForFile();

// A form whose answer shows up only later, and buttons that ask the page's prompts.
const BUILD_FORM = `
  const form = document.createElement('section');
  form.id = 'harness';
  form.innerHTML = '<label>Name <input id="name"></label>' +
    '<button id="greet"><span>Say   hello</span></button><p id="answer"></p>' +
    '<button id="ask">Ask</button><button id="tell">Tell</button><p id="asked"></p>' +
    '<p style="display:none">Hidden words</p>';
  document.body.prepend(form);
  const answer = form.querySelector('#answer');
  form.querySelector('#greet').addEventListener('click', () => {
    const name = form.querySelector('#name').value;
    setTimeout(() => { answer.textContent = 'Hello, ' + name; }, 200);
  });
  form.querySelector('#ask').addEventListener('click', () => {
    setTimeout(() => { form.querySelector('#asked').textContent = String(confirm('Remove it?')); }, 0);
  });
  form.querySelector('#tell').addEventListener('click', () => {
    setTimeout(() => { alert('Saved'); form.querySelector('#asked').textContent = 'told'; }, 0);
  });`;

test('finds the app page by its visible text and by CSS', async () => {
  const heading = await studio.waitForText('Zandor Studio');
  assert.equal(await studio.text(heading), 'Zandor Studio');
  assert.equal(await studio.text('h1'), 'Zandor Studio');
  assert.equal((await studio.findAll('h1')).length, 1);
  // The first start's splash covers the page until it fades.
  await waitFor(async () => !(await studio.script('return Boolean(document.querySelector("[data-testid=splash-screen]"))')), { what: 'the splash to fade' });
});

test('types, clicks and waits for what the page shows later', async () => {
  await studio.script(BUILD_FORM);
  await studio.type('#name', 'Ada');
  await studio.type('#name', 'Grace', { clear: true });
  assert.equal(await studio.property('#name', 'value'), 'Grace');
  // Blanks are folded; the innermost element with the text is clicked.
  await studio.clickText('Say hello');
  const answer = await studio.waitForText('Hello, Grace');
  assert.equal(await studio.text(answer), 'Hello, Grace');
  assert.equal(await studio.text(await studio.findByText('Hello,', { exact: false, within: '#harness' })), 'Hello, Grace');
});

test('typing and clicks wait for a field and a button that show later', async () => {
  await studio.script(`setTimeout(() => {
    const form = document.querySelector('#harness');
    const field = document.createElement('input');
    field.id = 'later';
    const button = document.createElement('button');
    button.textContent = 'Greet later';
    button.addEventListener('click', () => { form.querySelector('#answer').textContent = 'Hello later, ' + field.value; });
    form.append(field, button);
  }, 400)`);
  await studio.type('#later', 'Ada');
  await studio.clickText('Greet later');
  await studio.waitForText('Hello later, Ada');
});

test('misses fail clearly and waits end at their deadline', async () => {
  await assert.rejects(studio.findByText('Hidden words'), /no visible element with the text "Hidden words"/);
  await assert.rejects(studio.find('#nothing-here'), /no such element/);
  await assert.rejects(studio.waitForElement('#nothing-here', { timeoutMs: 300 }), /timed out waiting for an element #nothing-here/);
  await assert.rejects(studio.waitForText('Never shown', { timeoutMs: 300 }), /timed out waiting for the text "Never shown"/);
});

test('a condition, a child and a driver that never answer end the wait at its deadline', async () => {
  await assert.rejects(waitFor(() => new Promise(() => {}), { timeoutMs: 300, what: 'an answer' }),
    /timed out waiting for an answer \(last: undefined, the next answer still outstanding\)/);

  const child = spawn('sleep', ['600'], { stdio: 'ignore' });
  await assert.rejects(exitCodeOf(child, { timeoutMs: 300, what: 'sleep' }), /timed out waiting for sleep to end/);
  await waitFor(() => processEnded(child.pid), { what: 'the killed child to end' });

  // A driver that takes the request and never answers it.
  const silent = http.createServer(() => {});
  await new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve));
  const driver = Object.assign(new Studio({}), { port: silent.address().port });
  try {
    await assert.rejects(driver.request('GET', '/status', undefined, { timeoutMs: 300 }),
      /timed out waiting for the WebDriver's answer to GET \/status \(300 ms\)/);
  } finally {
    silent.closeAllConnections();
    await new Promise((resolve) => silent.close(resolve));
  }
});

test('answers confirmations and alerts', async () => {
  await studio.click('#ask');
  assert.equal(await studio.answerAlert({ accept: true }), 'Remove it?');
  await studio.waitForText('true', { within: '#asked' });
  await studio.click('#ask');
  assert.equal(await studio.answerAlert({ accept: false }), 'Remove it?');
  await studio.waitForText('false', { within: '#asked' });
  await studio.click('#tell');
  assert.equal(await studio.answerAlert(), 'Saved');
  await studio.waitForText('told', { within: '#asked' });
  await assert.rejects(studio.alertText(), /no such alert/);
});
