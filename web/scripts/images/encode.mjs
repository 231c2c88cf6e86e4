// Image files from RGBA pixels: PNG, and lossless WebP (every channel value a plain 8-bit code).
import zlib from 'node:zlib';

function pngChunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(zlib.crc32(body));
  return Buffer.concat([length, body, crc]);
}

export function encodePng({ width, height, rgba }) {
  const rows = [];
  for (let y = 0; y < height; y++) {
    const row = Buffer.alloc(1 + width * 4); // filter byte 0, then RGBA
    rgba.copy(row, 1, y * width * 4, (y + 1) * width * 4);
    rows.push(row);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8); // 8 bits, RGBA, deflate, no filter method, no interlace
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pngChunk('IHDR', header),
    pngChunk('IDAT', zlib.deflateSync(Buffer.concat(rows), { level: 9 })),
    pngChunk('IEND', Buffer.alloc(0)),
  ]);
}

// Writes bits from the least significant end of each byte, as the lossless WebP stream reads them.
class BitWriter {
  bytes = [];
  used = 0;
  bits(value, count) {
    for (let i = 0; i < count; i++) {
      if (this.used % 8 === 0) this.bytes.push(0);
      if ((value >> i) & 1) this.bytes[this.bytes.length - 1] |= 1 << (this.used % 8);
      this.used++;
    }
  }
  // A prefix code is read one bit at a time, its most significant bit first.
  code(value, length) {
    for (let i = length - 1; i >= 0; i--) this.bits((value >> i) & 1, 1);
  }
}

const CODE_LENGTH_ORDER = [17, 18, 0, 1, 2, 3, 4, 5, 16, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15];

// A prefix code that gives symbols 0-255 eight bits each and the rest of the alphabet none. The
// code lengths travel in a code of their own whose two symbols, 0 and 8, take one bit each.
function writeByteCode(out, alphabetSize) {
  out.bits(0, 1); // a normal code, not a simple one
  const used = CODE_LENGTH_ORDER.indexOf(8) + 1;
  out.bits(used - 4, 4);
  for (const symbol of CODE_LENGTH_ORDER.slice(0, used)) out.bits(symbol === 0 || symbol === 8 ? 1 : 0, 3);
  out.bits(0, 1); // lengths for the whole alphabet follow
  for (let symbol = 0; symbol < alphabetSize; symbol++) out.code(symbol < 256 ? 1 : 0, 1);
}

export function encodeWebp({ width, height, rgba }) {
  const out = new BitWriter();
  out.bits(0x2f, 8);
  out.bits(width - 1, 14);
  out.bits(height - 1, 14);
  out.bits(1, 1); // alpha is used
  out.bits(0, 3); // version
  out.bits(0, 1); // no transform
  out.bits(0, 1); // no colour cache
  out.bits(0, 1); // one group of prefix codes for the whole image
  writeByteCode(out, 256 + 24); // green and the length prefixes
  for (let i = 0; i < 3; i++) writeByteCode(out, 256); // red, blue, alpha
  out.bits(1, 1); // the distance code, never used: a simple code of one symbol
  out.bits(0, 1);
  out.bits(0, 1);
  out.bits(0, 1);
  for (let i = 0; i < width * height * 4; i += 4) {
    const [r, g, b, a] = rgba.subarray(i, i + 4);
    for (const value of [g, r, b, a]) out.code(value, 8);
  }
  const data = Buffer.from(out.bytes);
  const padded = data.length % 2 ? Buffer.concat([data, Buffer.alloc(1)]) : data;
  const chunkHeader = Buffer.alloc(8);
  chunkHeader.write('VP8L', 0, 'ascii');
  chunkHeader.writeUInt32LE(data.length, 4);
  const riff = Buffer.alloc(12);
  riff.write('RIFF', 0, 'ascii');
  riff.writeUInt32LE(4 + chunkHeader.length + padded.length, 4);
  riff.write('WEBP', 8, 'ascii');
  return Buffer.concat([riff, chunkHeader, padded]);
}
