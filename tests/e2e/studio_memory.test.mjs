// The studio's own process after many large results, in the real window: what it took to read and
// hand over each answer goes back, so its memory stays within a bound however many arrive.
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { megabytes } from './support/page_watch.mjs';
import { studioProcessMemory, webProcessMemory } from './support/web_memory.mjs';
import { executeOnce, openToolOfNewServer } from './support/tool_runs.mjs';
import { studioForFile, testWithScreenshots } from './support/webdriver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const SERVER = path.resolve(here, '../fixtures/large_result_server.mjs');
// Each answer it kept grew it by the answer's size: a large one is fetched by the page, a shorter
// one comes as a script. Growth from the first result of a kind to the last: reading one answer and
// handing it over holds a few copies of it for a moment, never one per answer (measured: 0 MB for
// both; 820 MB and 54 MB when each answer was kept).
const CASES = [
  { what: '16 results of 50 MB', characters: 50 * 1024 * 1024, results: 16, bound: 150 * 2 ** 20 },
  { what: '64 results of 800,000 characters', characters: 800000, results: 64, bound: 30 * 2 ** 20 },
];

const { studio, home } = studioForFile();
const test = testWithScreenshots(studio, home, 'studio-memory');
const pageScript = (body, args) => studio.script(body, args);

for (const [index, { what, characters, results, bound }] of CASES.entries()) {
  test(`after ${what} the studio's process holds none of them`, async (t) => {
    if (index === 0) await openToolOfNewServer(studio, { name: 'Large results', command: `node ${SERVER}`, tool: 'large_text' });
    await studio.type('[data-testid=tool-form] input[name=size]', String(characters), { clear: true });

    // The first result: the threads and buffers every answer uses exist before the measure starts.
    await executeOnce(studio);
    const shown = await pageScript(`const n = document.querySelector('[data-testid=tool-result] [data-testid=text-preview]');
      return n && Number(n.dataset.wholeCharacters)`);
    assert.ok(shown > characters, `the result shows ${shown} characters`);
    const before = studioProcessMemory(studio);
    for (let run = 1; run < results; run++) await executeOnce(studio);
    const after = studioProcessMemory(studio);
    t.diagnostic(`studio process ${megabytes(before)} MB after the first result, ${megabytes(after)} MB after ${results}; ` +
      `web process ${megabytes(webProcessMemory(studio))} MB`);
    assert.ok(after - before < bound, `the studio's process grew by ${megabytes(after - before)} MB over ${results - 1} results`);
  });
}
