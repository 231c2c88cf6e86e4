// Draws the studio's logo into public/assets/in-app.png: a rounded indigo square holding a white
// desk (a top and two legs) with a round lamp above it. Run it again after changing the drawing:
// `node scripts/draw-logo.mjs`.
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const SIZE = 128;
const SAMPLES = 4; // per axis, for smooth edges

// Shapes in a 0..1 square; each answers whether a point lies inside it.
const roundedBox = (x0, y0, x1, y1, r) => (x, y) => {
  const cx = Math.min(Math.max(x, x0 + r), x1 - r);
  const cy = Math.min(Math.max(y, y0 + r), y1 - r);
  return x >= x0 && x <= x1 && y >= y0 && y <= y1 && (x - cx) ** 2 + (y - cy) ** 2 <= r * r;
};
const disc = (cx, cy, r) => (x, y) => (x - cx) ** 2 + (y - cy) ** 2 <= r * r;

const tile = roundedBox(0.02, 0.02, 0.98, 0.98, 0.22);
const desk = [
  roundedBox(0.2, 0.5, 0.8, 0.6, 0.03), // top
  roundedBox(0.26, 0.58, 0.35, 0.8, 0.02), // left leg
  roundedBox(0.65, 0.58, 0.74, 0.8, 0.02), // right leg
  disc(0.5, 0.33, 0.1), // lamp
];

// Indigo at the top left to violet at the bottom right.
function tileColour(x, y) {
  const t = (x + y) / 2;
  return [79 + (124 - 79) * t, 70 + (58 - 70) * t, 229 + (237 - 229) * t];
}

function pixel(px, py) {
  let r = 0, g = 0, b = 0, a = 0;
  for (let sy = 0; sy < SAMPLES; sy++) {
    for (let sx = 0; sx < SAMPLES; sx++) {
      const x = (px + (sx + 0.5) / SAMPLES) / SIZE;
      const y = (py + (sy + 0.5) / SAMPLES) / SIZE;
      if (!tile(x, y)) continue;
      const [cr, cg, cb] = desk.some((inside) => inside(x, y)) ? [255, 255, 255] : tileColour(x, y);
      r += cr; g += cg; b += cb; a += 1;
    }
  }
  if (a === 0) return [0, 0, 0, 0];
  const n = SAMPLES * SAMPLES;
  return [r / a, g / a, b / a, (255 * a) / n].map(Math.round);
}

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(zlib.crc32(body));
  return Buffer.concat([length, body, crc]);
}

function png() {
  const rows = [];
  for (let y = 0; y < SIZE; y++) {
    const row = Buffer.alloc(1 + SIZE * 4); // filter byte 0, then RGBA
    for (let x = 0; x < SIZE; x++) Buffer.from(pixel(x, y)).copy(row, 1 + x * 4);
    rows.push(row);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(SIZE, 0);
  header.writeUInt32BE(SIZE, 4);
  header.set([8, 6, 0, 0, 0], 8); // 8 bits, RGBA, deflate, no filter method, no interlace
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(Buffer.concat(rows), { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

const out = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../public/assets/in-app.png');
mkdirSync(path.dirname(out), { recursive: true });
writeFileSync(out, png());
console.log(`wrote ${out}`);
