// The SDK's own streamable HTTP example server with its `--oauth` demo authorization server, from
// the pinned fixtures, on loopback ports of its own until the test file ends.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import path from 'node:path';
import { after } from 'node:test';
import { fileURLToPath } from 'node:url';

import { freePort, waitFor } from './webdriver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const EXAMPLE = path.resolve(here, '../../fixtures/npm/node_modules/@modelcontextprotocol/sdk/dist/esm/examples/server/simpleStreamableHttp.js');
const LOOPBACK_ONLY = path.join(here, 'loopback_only.mjs');

export async function startSdkOAuthServer() {
  const mcpPort = await freePort();
  const authPort = await freePort();
  const server = spawn(process.execPath, ['--import', LOOPBACK_ONLY, EXAMPLE, '--oauth'], {
    env: { ...process.env, MCP_PORT: String(mcpPort), MCP_AUTH_PORT: String(authPort) },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  server.stdout.on('data', (c) => { output += c; });
  server.stderr.on('data', (c) => { output += c; });
  after(async () => {
    if (server.exitCode === null) {
      server.kill('SIGTERM');
      await once(server, 'exit');
    }
  });
  await waitFor(() => {
    if (server.exitCode !== null) throw new Error(`the SDK example server ended: ${output}`);
    return output.includes('MCP Streamable HTTP Server listening') && output.includes('OAuth Authorization Server listening');
  }, { timeoutMs: 60000, what: 'the SDK example server to listen' });
  return { url: `http://localhost:${mcpPort}/mcp`, authUrl: `http://localhost:${authPort}`, output: () => output };
}
