// Drives the real program through WebKitWebDriver: the studio runs in automation mode and the
// driver talks to it over its remote-inspection channel on loopback.
import { spawn } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

// The first port of the range the system takes the local ports of outgoing connections from.
function firstOutgoingPort() {
  try {
    const first = Number(readFileSync('/proc/sys/net/ipv4/ip_local_port_range', 'utf8').trim().split(/\s+/)[0]);
    if (first >= 14000 && first <= 65535) return first;
  } catch {
    // not Linux: the usual start
  }
  return 32768;
}

const canListen = (port) => new Promise((resolve) => {
  const server = net.createServer();
  server.once('error', () => resolve(false));
  server.listen(port, '127.0.0.1', () => server.close(() => resolve(true)));
});

// A free port for a server that a child starts on it while the test already tries to reach it.
// It lies below the range of outgoing connections' local ports: a port in that range may be
// taken by any client socket before the server listens, even by one of the test's own attempts
// to reach it (a socket connected to itself), and the server then never starts.
export async function freePort() {
  const first = firstOutgoingPort();
  for (let attempt = 0; attempt < 200; attempt++) {
    const port = first - 12000 + Math.floor(Math.random() * 11000);
    if (await canListen(port)) return port;
  }
  throw new Error(`no free port below ${first}`);
}

// How many times longer than an idle machine needs the tests wait for a condition:
// MARROWDESK_TEST_TIME_SCALE (a positive number, 3 when unset), the setting the backend tests read
// too, so that deadlines hold while other builds and tests keep the machine busy.
export const timeScale = (() => {
  const value = Number(process.env.MARROWDESK_TEST_TIME_SCALE);
  return Number.isFinite(value) && value > 0 ? value : 3;
})();

// A deadline (milliseconds) for this machine.
export const scaled = (ms) => Math.round(ms * timeScale);

// What `promise` gives, or `expired()` thrown once `ms` have passed.
async function settledWithin(promise, ms, expired) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(expired()), Math.max(0, ms));
  });
  try {
    return await Promise.race([promise, late]);
  } finally {
    clearTimeout(timer);
  }
}

// Polls `condition` until it answers something true, for `timeoutMs` scaled by the time scale;
// an answer still outstanding at the deadline is not waited for.
const OUTSTANDING = Symbol('outstanding');
export async function waitFor(condition, { timeoutMs = 20000, intervalMs = 50, what = 'condition' } = {}) {
  const end = Date.now() + scaled(timeoutMs);
  let last;
  let outstanding = '';
  while (Date.now() < end) {
    try {
      last = await settledWithin(Promise.resolve().then(condition), end - Date.now(), () => OUTSTANDING);
      if (last) return last;
    } catch (e) {
      if (e === OUTSTANDING) {
        outstanding = ', the next answer still outstanding';
        break;
      }
      last = e;
    }
    await new Promise((r) => setTimeout(r, intervalMs));
  }
  throw new Error(`timed out waiting for ${what} (last: ${last}${outstanding})`);
}

// What `promise` gives, or a failure naming `what` once `timeoutMs` (scaled) have passed: for a
// wait on an event (a process's exit, a server's close) that no polling can follow.
export function withDeadline(promise, { timeoutMs = 20000, what }) {
  return settledWithin(promise, scaled(timeoutMs), () => new Error(`timed out waiting for ${what} (${scaled(timeoutMs)} ms)`));
}

// The exit code of a child process (null when a signal ended it) once it has ended. A child still
// running at the deadline is killed and the wait fails, naming `what`.
export async function exitCodeOf(child, { timeoutMs = 20000, what = `process ${child.pid}` } = {}) {
  const exited = child.exitCode !== null || child.signalCode !== null
    ? Promise.resolve(child.exitCode)
    : new Promise((resolve) => child.once('exit', resolve));
  try {
    return await withDeadline(exited, { timeoutMs, what: `${what} to end` });
  } catch (error) {
    child.kill('SIGKILL');
    throw error;
  }
}

// The studio's folders below a home (every folder it writes to lies inside it), created.
function homeEnv(root) {
  const env = {
    HOME: root,
    USERPROFILE: root,
    APPDATA: path.join(root, 'roaming'),
    LOCALAPPDATA: path.join(root, 'local'),
    XDG_CONFIG_HOME: path.join(root, 'config'),
    XDG_DATA_HOME: path.join(root, 'data'),
    XDG_CACHE_HOME: path.join(root, 'cache'),
    TMPDIR: path.join(root, 'tmp'),
    MESA_SHADER_CACHE_DISABLE: 'true',
    MESA_GLSL_CACHE_DISABLE: 'true',
  };
  for (const dir of Object.values(env)) {
    if (path.isAbsolute(dir)) mkdirSync(dir, { recursive: true });
  }
  return env;
}

// A private home for one run.
export function privateHome() {
  const root = mkdtempSync(path.join(os.tmpdir(), 'md-e2e-'));
  const env = homeEnv(root);
  const remove = async () => {
    await waitFor(() => {
      try {
        rmSync(root, { recursive: true, force: true });
        return true;
      } catch {
        return false;  // a process that is ending may still write there
      }
    }, { what: `removal of ${root}` });
  };
  return { root, env, remove };
}

// The home that with-secret-service.sh made (the same folders), whose keyring the studio uses.
// The script removes it when the test ends.
export function secretServiceHome() {
  const root = process.env.HOME;
  if (!process.env.MD_IN_PRIVATE_BUS || !root) throw new Error('run this test under tests/support/with-secret-service.sh');
  const env = { ...homeEnv(root), XDG_RUNTIME_DIR: process.env.XDG_RUNTIME_DIR };
  return { root, env };
}

// True when the process is gone or only a zombie is left of it.
export function processEnded(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).startsWith('Z');
  } catch {
    return true;
  }
}

// The live processes for which `matches(pid)` holds (pid as text); those that went away
// meanwhile, or that are not ours to read, are skipped.
export function processesWhere(matches) {
  const pids = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (matches(entry) && !processEnded(Number(entry))) pids.push(Number(entry));
    } catch {
      // gone, or not ours to read
    }
  }
  return pids;
}

// Waits until `live()` (process ids) is empty. At the deadline the processes still live are
// killed and the wait fails, naming `what` and them, so that a failed check leaves none behind.
export async function waitForProcessesToEnd(live, { timeoutMs = 20000, what }) {
  try {
    await waitFor(() => live().length === 0, { timeoutMs, what });
  } catch (error) {
    const left = live();
    for (const pid of left) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // ended meanwhile
      }
    }
    throw new Error(`${error.message}; killed ${left.join(', ') || 'none'}`);
  }
}

// The live processes that run with `home` as their HOME: the studio of a private home and every
// process it started, and none of another test's that runs the same program.
export const processesInHome = (home) =>
  processesWhere((pid) => readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`HOME=${home.root}`));

function parentOf(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
}

// The live process `root` and every live process below it.
export function processTree(root) {
  const parents = new Map(processesWhere(() => true).map((pid) => {
    try {
      return [pid, parentOf(pid)];
    } catch {
      return [pid, 0];
    }
  }));
  const tree = parents.has(root) ? [root] : [];
  for (let i = 0; i < tree.length; i++) {
    for (const [pid, parent] of parents) if (parent === tree[i]) tree.push(pid);
  }
  return tree;
}

// A session bus address that cannot be reached: a studio given it has no Secret Service, and no
// bus is started for it on the display.
export const NO_SESSION_BUS = 'unix:path=/dev/null/no-session-bus';

// Studios reach a session bus only inside with-secret-service.sh, which makes one of the test's own.
function sessionBusEnv() {
  return process.env.MD_IN_PRIVATE_BUS ? {} : { DBUS_SESSION_BUS_ADDRESS: NO_SESSION_BUS };
}

// The key under which the driver hands out element references.
const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';
// Element references travel as text with this prefix, so that a CSS selector is told apart.
const ELEMENT_PREFIX = 'element:';
// What the driver answers when it did not act on an element: it has left the page, it cannot take
// the act yet (not laid out, or not yet in view), or another element covers it.
const ACT_NOT_MADE = /stale element reference|element not interactable|element click intercepted/;

function elementId(reference) {
  if (!reference || !reference[ELEMENT_KEY]) throw new Error(`not an element: ${JSON.stringify(reference)}`);
  return `${ELEMENT_PREFIX}${reference[ELEMENT_KEY]}`;
}

// Runs in the page: the first visible element whose folded text matches and that holds no
// other match.
const FIND_BY_TEXT = `
  const [wanted, within, exact] = arguments;
  const fold = (t) => t.replace(/\\s+/g, ' ').trim();
  const root = document.querySelector(within);
  if (!root) return null;
  const visible = (el) => {
    const box = el.getBoundingClientRect();
    const style = getComputedStyle(el);
    return box.width > 0 && box.height > 0 && style.visibility !== 'hidden' && style.display !== 'none';
  };
  const matches = (el) => exact ? fold(el.innerText || el.textContent || '') === wanted
                                : fold(el.innerText || el.textContent || '').includes(wanted);
  const found = [root, ...root.querySelectorAll('*')].filter((el) => matches(el) && visible(el));
  // The first match that holds no other match (the label, not every box around it).
  return found.find((el) => !found.some((other) => other !== el && el.contains(other))) || null;`;

// How long the driver lets an asynchronous script or a page load run before it fails it.
const DRIVER_TIMEOUT_MS = scaled(30000);

// Characters of the studio's output kept (see Studio.startDriver).
const OUTPUT_LIMIT = 64 * 1024 * 1024;

export class Studio {
  constructor({ binary, env = {}, args = [] }) {
    this.binary = binary;
    this.env = env;
    this.args = args;
    this.output = '';
    this.driverTimeoutMs = DRIVER_TIMEOUT_MS;
  }

  async start() {
    await this.startDriver();
    await this.openSession();
    return this;
  }

  // The WebDriver service, ready for a session.
  async startDriver() {
    this.port = await freePort();
    this.driver = spawn('WebKitWebDriver', [`--port=${this.port}`], {
      env: { ...process.env, ...sessionBusEnv(), ...this.env },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    // What the studio prints holds every large reply's line: kept up to a bound, past which a
    // string would grow beyond what Node can hold.
    const collect = (chunk) => { if (this.output.length < OUTPUT_LIMIT) this.output += chunk.toString(); };
    this.driver.stdout.on('data', collect);
    this.driver.stderr.on('data', collect);
    await waitFor(async () => (await fetch(this.url('/status'))).ok, { what: 'the WebDriver service' });
  }

  // Starts the program in a new session and waits for its page to load.
  async openSession() {
    const session = await this.request('POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary: this.binary, args: ['--automation', ...this.args] },
        },
      },
    });
    this.session = session.sessionId;
    // Asynchronous scripts (invoke, call) and page loads may run as long as a scaled deadline.
    await this.request('POST', `/session/${this.session}/timeouts`, { script: DRIVER_TIMEOUT_MS, pageLoad: DRIVER_TIMEOUT_MS });
    await waitFor(async () => (await this.script('return document.readyState')) === 'complete', {
      what: 'the page to load',
    });
  }

  url(p) {
    return `http://127.0.0.1:${this.port}${p}`;
  }

  // One WebDriver command. The driver ends its own waits at the session's time-outs; an answer
  // that has not come `timeoutMs` (by default 10 s, scaled, past the longest of them) fails the
  // call, as when the window went away under it or the driver hangs.
  async request(method, p, body, { timeoutMs } = {}) {
    if (method === 'POST' && p.endsWith('/timeouts')) this.driverTimeoutMs = Math.max(...Object.values(body).filter(Number.isFinite));
    timeoutMs ??= this.driverTimeoutMs + scaled(10000);
    let data;
    try {
      const res = await fetch(this.url(p), {
        method,
        headers: { 'content-type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
        signal: AbortSignal.timeout(timeoutMs),
      });
      data = await res.json();
    } catch (error) {
      if (error.name !== 'TimeoutError') throw error;
      throw new Error(`timed out waiting for the WebDriver's answer to ${method} ${p} (${timeoutMs} ms)`);
    }
    if (data.value && data.value.error) throw new Error(`${data.value.error}: ${data.value.message}`);
    return data.value;
  }

  // Runs a function body in the page; `arguments` holds `args`.
  script(body, args = []) {
    return this.request('POST', `/session/${this.session}/execute/sync`, { script: body, args });
  }

  // Runs a function body that ends the page or the window (a reload, window.close()) without
  // waiting for its answer: the driver may answer it, or fail it when the window goes first.
  // Wait for what the script does afterwards. The promise ends (never fails) once the driver has
  // answered, for a test that goes on talking to the driver.
  scriptWithoutAnswer(body, args = []) {
    return this.script(body, args).then(() => undefined, () => undefined);
  }

  // Runs an async function body: its value comes back as {ok}, a thrown error as {failed}.
  async call(body, args = []) {
    const wrapped = `const done = arguments[arguments.length - 1];
      (async (...a) => { ${body} })(...Array.from(arguments).slice(0, -1))
        .then((value) => done({ ok: value }), (error) => done({ failed: String(error && error.message || error) }));`;
    return this.request('POST', `/session/${this.session}/execute/async`, { script: wrapped, args });
  }

  invoke(command, args = {}) {
    return this.call('return await window.__MARROWDESK__.invoke(a[0], a[1]);', [command, args]);
  }

  async navigate(url) {
    await this.request('POST', `/session/${this.session}/url`, { url });
    await waitFor(async () => (await this.script('return document.readyState')) === 'complete', {
      what: `${url} to load`,
    });
  }

  // Elements. A reference is the driver's element id; the methods below take a reference or a CSS
  // selector (the first match).

  async find(css) {
    return elementId(await this.request('POST', `/session/${this.session}/element`, { using: 'css selector', value: css }));
  }

  async findAll(css) {
    const found = await this.request('POST', `/session/${this.session}/elements`, { using: 'css selector', value: css });
    return found.map(elementId);
  }

  // The innermost visible element whose whole text (blanks folded) is `text`, within `within`
  // (a CSS selector; the document by default). Throws when there is none.
  async findByText(text, { within = 'body', exact = true } = {}) {
    const found = await this.script(FIND_BY_TEXT, [text, within, exact]);
    if (!found) throw new Error(`no visible element with the text ${JSON.stringify(text)}`);
    return elementId(found);
  }

  // The element that a function body run in the page returns. Throws when it returns none.
  async findByScript(body, args = []) {
    const found = await this.script(body, args);
    if (!found) throw new Error('the page script found no element');
    return elementId(found);
  }

  // The driver's id of an element reference or of the first match of a CSS selector.
  async elementIdOf(target) {
    const reference = target.startsWith(ELEMENT_PREFIX) ? target : await this.find(target);
    return reference.slice(ELEMENT_PREFIX.length);
  }

  // Runs `act` with the driver's id of the element `find` gives (a function, or a reference). The
  // page may draw that element again, or not be ready for the act, while the act is on its way: an
  // act the driver did not make did nothing, so it is made again on the element found then, until
  // the scaled deadline.
  async actOnFreshElement(find, act, timeoutMs) {
    if (typeof find === 'string') return act(find.slice(ELEMENT_PREFIX.length));
    const end = Date.now() + scaled(timeoutMs);
    for (;;) {
      const reference = await find();
      try {
        return await act(reference.slice(ELEMENT_PREFIX.length));
      } catch (error) {
        if (!ACT_NOT_MADE.test(String(error && error.message)) || Date.now() >= end) throw error;
      }
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  // What a target names for actOnFreshElement: a reference as it is, a CSS selector once it matches.
  elementFinder(target, timeoutMs) {
    return target.startsWith(ELEMENT_PREFIX) ? target : () => this.waitForElement(target, { timeoutMs });
  }

  // Clicks a reference, or the first match of a CSS selector once it shows (again when the page
  // drew it anew before the click reached it).
  async click(target, { timeoutMs = 20000 } = {}) {
    await this.actOnFreshElement(this.elementFinder(target, timeoutMs), (id) => this.clickId(id), timeoutMs);
  }

  clickId(id) {
    return this.request('POST', `/session/${this.session}/element/${id}/click`, {});
  }

  // Clicks the element with the text once it shows (see findByText).
  async clickText(text, options = {}) {
    await this.actOnFreshElement(() => this.waitForText(text, options), (id) => this.clickId(id), options.timeoutMs ?? 20000);
  }

  // Clicks the element a function body run in the page returns (see findByScript), once it returns one.
  async clickFound(body, args = [], { timeoutMs = 20000 } = {}) {
    const find = () => waitFor(() => this.findByScript(body, args), { timeoutMs, what: 'the element a page script finds' });
    await this.actOnFreshElement(find, (id) => this.clickId(id), timeoutMs);
  }

  // Types into a field as keystrokes, after what it holds unless `clear` is set.
  async type(target, text, { clear = false, timeoutMs = 20000 } = {}) {
    await this.actOnFreshElement(this.elementFinder(target, timeoutMs), async (id) => {
      if (clear) await this.request('POST', `/session/${this.session}/element/${id}/clear`, {});
      await this.request('POST', `/session/${this.session}/element/${id}/value`, { text });
    }, timeoutMs);
  }

  // Presses a key (a WebDriver key code such as "\uE00C" for Escape) where the focus is, the page
  // body too, as the user's keyboard would; the keys before it (modifiers) are held meanwhile.
  async pressKey(key, ...held) {
    const keys = [...held, key];
    await this.request('POST', `/session/${this.session}/actions`, {
      actions: [{ type: 'key', id: 'keyboard', actions: [
        ...keys.map((value) => ({ type: 'keyDown', value })), ...keys.reverse().map((value) => ({ type: 'keyUp', value }))] }],
    });
    await this.request('DELETE', `/session/${this.session}/actions`);
  }

  // The text of a reference, or of the first match of a CSS selector (read again from the element
  // found anew when the page drew it again between the find and the read).
  async text(target, { timeoutMs = 20000 } = {}) {
    return this.actOnFreshElement(this.elementFinder(target, timeoutMs),
      (id) => this.request('GET', `/session/${this.session}/element/${id}/text`), timeoutMs);
  }

  async property(target, name, { timeoutMs = 20000 } = {}) {
    return this.actOnFreshElement(this.elementFinder(target, timeoutMs),
      (id) => this.request('GET', `/session/${this.session}/element/${id}/property/${encodeURIComponent(name)}`), timeoutMs);
  }

  waitForElement(css, { timeoutMs = 20000 } = {}) {
    return waitFor(() => this.find(css), { timeoutMs, what: `an element ${css}` });
  }

  waitForText(text, { timeoutMs = 20000, within, exact } = {}) {
    return waitFor(() => this.findByText(text, { within, exact }), { timeoutMs, what: `the text ${JSON.stringify(text)}` });
  }

  // Alerts and confirmations of the page. While one is open, answer it before running scripts:
  // the driver dismisses an open prompt when a script runs.

  alertText() {
    return this.request('GET', `/session/${this.session}/alert/text`);
  }

  waitForAlert({ timeoutMs = 20000 } = {}) {
    return waitFor(async () => ({ text: await this.alertText() }), { timeoutMs, what: 'an alert' }).then((a) => a.text);
  }

  // Waits for the alert or confirmation, answers it (OK, or Cancel with accept false) and gives its text.
  async answerAlert({ accept = true, timeoutMs } = {}) {
    const text = await this.waitForAlert({ timeoutMs });
    await this.request('POST', `/session/${this.session}/alert/${accept ? 'accept' : 'dismiss'}`, {});
    return text;
  }

  windowRect() {
    return this.request('GET', `/session/${this.session}/window/rect`);
  }

  async screenshot() {
    return Buffer.from(await this.request('GET', `/session/${this.session}/screenshot`), 'base64');
  }

  // The studio's process id: the driver's child.
  studioPid() {
    try {
      const children = readFileSync(`/proc/${this.driver.pid}/task/${this.driver.pid}/children`, 'utf8').trim();
      return children ? Number(children.split(/\s+/)[0]) : null;
    } catch {
      return null;
    }
  }

  // Ends the session, the driver and the studio; what has not ended by its deadline is killed.
  async stop() {
    const pid = this.driver ? this.studioPid() : null;
    if (this.session) {
      try {
        await this.request('DELETE', `/session/${this.session}`, undefined, { timeoutMs: scaled(10000) });
      } catch {
        // the window may already be gone
      }
    }
    if (this.driver && this.driver.exitCode === null && this.driver.signalCode === null) {
      this.driver.kill('SIGTERM');
      await exitCodeOf(this.driver, { what: 'the WebDriver service' });
    }
    if (pid) await waitForProcessesToEnd(() => (processEnded(pid) ? [] : [pid]), { what: `the studio (pid ${pid}) to end` });
  }
}

// A studio in a private home for the whole test file: started before its first test, stopped and
// its home removed after its last.
export function studioForFile({ env = {}, args = [] } = {}) {
  const home = privateHome();
  const studio = new Studio({ binary: process.env.MARROWDESK_BINARY, env: { ...home.env, ...env }, args });
  before(() => studio.start());
  after(async () => {
    try {
      await studio.stop();
    } finally {
      await home.remove();
    }
  });
  return { studio, home };
}

// Puts an xdg-open running the shell text `body` in the home's "bin" and returns a PATH that finds
// it first: the studio starts xdg-open to open addresses outside.
export function xdgOpenStub(home, body) {
  const bin = path.join(home.root, 'bin');
  mkdirSync(bin, { recursive: true });
  writeFileSync(path.join(bin, 'xdg-open'), `#!/bin/sh\n${body}\n`);
  chmodSync(path.join(bin, 'xdg-open'), 0o755);
  return `${bin}:${process.env.PATH}`;
}

// Keeps a screenshot of the window as `name` in MARROWDESK_ARTIFACTS, else in the home's "artifacts".
export async function keepScreenshot(studio, home, name) {
  const out = process.env.MARROWDESK_ARTIFACTS || path.join(home.root, 'artifacts');
  mkdirSync(out, { recursive: true });
  writeFileSync(path.join(out, name), await studio.screenshot());
}

// A `test` whose failures leave the window behind as <prefix>-<test name>.png.
export function testWithScreenshots(studio, home, prefix) {
  return (name, body) => test(name, async (t) => {
    try {
      await body(t);
    } catch (error) {
      await keepScreenshot(studio, home, `${prefix}-${name.replace(/[^a-z0-9]+/gi, '-').slice(0, 60)}.png`).catch(() => {});
      throw error;
    }
  });
}
