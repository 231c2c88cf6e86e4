// The SDK's own streamable HTTP example server with its `--oauth` demo authorization server, from
// the pinned fixtures, on loopback ports of its own until the test file ends; `strict` adds
// `--oauth-strict`, under which it takes only tokens issued for its own address. It refuses tokens it
// does not know with 401 (see sdk_token_refusal.mjs). `restart()` ends the process (by its pid) and
// starts it again on the same ports: it forgets its clients and tokens.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import path from 'node:path';
import { after } from 'node:test';
import { fileURLToPath } from 'node:url';

import { freePort, processEnded, waitFor } from './webdriver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const EXAMPLE = path.resolve(here, '../../fixtures/npm/node_modules/@modelcontextprotocol/sdk/dist/esm/examples/server/simpleStreamableHttp.js');
const PRELOADS = ['loopback_only.mjs', 'sdk_token_refusal.mjs'].flatMap((name) => ['--import', path.join(here, name)]);

async function startProcess(mcpPort, authPort, strict) {
  const child = spawn(process.execPath, [...PRELOADS, EXAMPLE, '--oauth', ...(strict ? ['--oauth-strict'] : [])], {
    env: { ...process.env, MCP_PORT: String(mcpPort), MCP_AUTH_PORT: String(authPort) },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout.on('data', (c) => { output += c; });
  child.stderr.on('data', (c) => { output += c; });
  await waitFor(() => {
    if (child.exitCode !== null) throw new Error(`the SDK example server ended: ${output}`);
    return output.includes('MCP Streamable HTTP Server listening') && output.includes('OAuth Authorization Server listening');
  }, { timeoutMs: 60000, what: 'the SDK example server to listen' });
  return { child, output: () => output };
}

async function stopProcess(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const ended = once(child, 'exit');
  process.kill(child.pid, 'SIGTERM');
  await ended;
  await waitFor(() => processEnded(child.pid), { what: `the SDK example server (pid ${child.pid}) to end` });
}

export async function startSdkOAuthServer({ strict = false } = {}) {
  const mcpPort = await freePort();
  const authPort = await freePort();
  let running = await startProcess(mcpPort, authPort, strict);
  after(() => stopProcess(running.child));
  return {
    url: `http://localhost:${mcpPort}/mcp`,
    authUrl: `http://localhost:${authPort}`,
    output: () => running.output(),
    async restart() {
      await stopProcess(running.child);
      running = await startProcess(mcpPort, authPort, strict);
    },
  };
}
