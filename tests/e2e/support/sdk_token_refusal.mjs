// Preloaded (node --import) into the SDK's streamable HTTP example: a token its authorization
// server does not know (forgotten in a restart, or expired) is refused as the MCP authorization
// rules ask, with 401 invalid_token and the Bearer challenge naming the resource metadata. The
// example's own check throws a plain error there, which the SDK's middleware answers with 500
// server_error, a failure no client can tell from a crash. Nothing else of the example changes.
import { register } from 'node:module';
import { isMainThread } from 'node:worker_threads';

const EXAMPLE = '/examples/server/simpleStreamableHttp.js';
const CHECK = 'throw new Error(`Invalid or expired token: ${text}`);';
// Without the introspection's reply in the message: the middleware would put its quotes unescaped
// into the challenge's quoted error_description.
const REFUSAL = "throw new InvalidTokenError('Invalid or expired token');";
const IMPORT = "import { InvalidTokenError } from '../../server/auth/errors.js';\n";

if (isMainThread) register(import.meta.url);

// The module hook (it runs on the loader's own thread).
export async function load(url, context, nextLoad) {
  const loaded = await nextLoad(url, context);
  if (!url.endsWith(EXAMPLE)) return loaded;
  const source = String(loaded.source);
  if (!source.includes(CHECK)) throw new Error(`the SDK example's token check is not "${CHECK}" any more`);
  return { ...loaded, source: IMPORT + source.replace(CHECK, REFUSAL) };
}
