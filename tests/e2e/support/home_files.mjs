// What the studio left in the files of its home.
import { lstatSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';

// A file the running studio removed between the listing and the read is skipped.
const gone = (error) => error.code === 'ENOENT';

// Every regular file below `root` whose bytes hold `text`.
export function filesHolding(root, text) {
  const needle = Buffer.from(text);
  const found = [];
  const visit = (dir) => {
    for (const name of readdirSync(dir)) {
      const file = path.join(dir, name);
      try {
        const info = lstatSync(file);
        if (info.isDirectory()) visit(file);
        else if (info.isFile() && readFileSync(file).includes(needle)) found.push(file);
      } catch (error) {
        if (!gone(error)) throw error;
      }
    }
  };
  visit(root);
  return found;
}
