import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ASSETS = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../public/assets');

// Writes a file below public/assets, making its folder when missing.
export function writeAsset(name, body) {
  const out = path.join(ASSETS, name);
  mkdirSync(path.dirname(out), { recursive: true });
  writeFileSync(out, body);
  console.log(`wrote ${out}`);
}
