// The studio's own process after sixteen results of 50 MB, in the real window: what it took to read
// and hand over each answer goes back, so its memory stays within a bound however many arrive
// (each answer it kept grew it by some 50 MB, 800 MB after sixteen).
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { megabytes } from './support/page_watch.mjs';
import { studioProcessMemory, webProcessMemory } from './support/web_memory.mjs';
import { executeOnce, openToolOfNewServer } from './support/tool_runs.mjs';
import { studioForFile, testWithScreenshots } from './support/webdriver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SERVER = path.resolve(here, '../fixtures/large_result_server.mjs');
const RESULTS = 16;
const RESULT_CHARACTERS = 50 * 1024 * 1024;
// Growth of the studio's process from before the first result to after the last: reading one
// answer and handing it over holds a few copies of it for a moment, never one per answer (measured:
// 0 MB here; 820 MB when each answer was kept).
const GROWTH_BOUND_BYTES = 150 * 2 ** 20;

const { studio, home } = studioForFile();
const test = testWithScreenshots(studio, home, 'studio-memory');
const pageScript = (body, args) => studio.script(body, args);

test(`after ${RESULTS} results of 50 MB the studio's process holds none of them`, async (t) => {
  await openToolOfNewServer(studio, { name: 'Large results', command: `node ${SERVER}`, tool: 'large_text' });
  await studio.type('[data-testid=tool-form] input[name=size]', String(RESULT_CHARACTERS));

  // The first result: the threads and buffers every answer uses exist before the measure starts.
  await executeOnce(studio);
  const shown = await pageScript(`const n = document.querySelector('[data-testid=tool-result] [data-testid=text-preview]');
    return n && Number(n.dataset.wholeCharacters)`);
  assert.ok(shown > RESULT_CHARACTERS, `the result shows ${shown} characters`);
  const before = studioProcessMemory(studio);
  for (let run = 1; run < RESULTS; run++) {
    await executeOnce(studio);
    if (run % 4 === 0) t.diagnostic(`after ${run + 1} results: studio process ${megabytes(studioProcessMemory(studio))} MB`);
  }
  const after = studioProcessMemory(studio);
  t.diagnostic(`studio process ${megabytes(before)} MB after the first result, ${megabytes(after)} MB after ${RESULTS}; ` +
    `web process ${megabytes(webProcessMemory(studio))} MB`);
  assert.ok(after - before < GROWTH_BOUND_BYTES, `the studio's process grew by ${megabytes(after - before)} MB over ${RESULTS - 1} results`);
});
