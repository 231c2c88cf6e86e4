// Window tests that leave a screenshot of the window behind when they fail.
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

// A `test` whose failures save the window as <prefix>-<test name>.png in the artifacts folder.
export function testWithScreenshots(studio, home, prefix) {
  return (name, body) => test(name, async (t) => {
    try {
      await body(t);
    } catch (error) {
      const out = process.env.MARROWDESK_ARTIFACTS || path.join(home.root, 'artifacts');
      mkdirSync(out, { recursive: true });
      const file = `${prefix}-${name.replace(/[^a-z0-9]+/gi, '-').slice(0, 60)}.png`;
      await studio.screenshot().then((png) => writeFileSync(path.join(out, file), png), () => {});
      throw error;
    }
  });
}
