// Draws the provider marks under public/assets/model-logos/: plain shapes of the studio's own,
// white on a slate tile, one shape per file. Run it again after changing a drawing:
// `node scripts/draw-model-logos.mjs`.
import { encodePng, encodeWebp } from './images/encode.mjs';
import { anyOf, disc, polygon, rasterise, ring, roundedBox } from './images/raster.mjs';
import { writeAsset } from './images/write-asset.mjs';

const SIZE = 64;
const SLATE = [71, 85, 105];
const WHITE = [255, 255, 255];
const tile = roundedBox(0.02, 0.02, 0.98, 0.98, 0.22);

const rasterMarks = [
  { file: 'gemini.webp', encode: encodeWebp, shape: ring(0.5, 0.5, 0.3, 0.18) },
  { file: 'openai.webp', encode: encodeWebp, shape: polygon([[0.5, 0.18], [0.82, 0.5], [0.5, 0.82], [0.18, 0.5]]) },
  { file: 'hugging-face.png', encode: encodePng, shape: polygon([[0.5, 0.2], [0.8, 0.76], [0.2, 0.76]]) },
  {
    file: 'openrouter-icon.webp',
    encode: encodeWebp,
    shape: anyOf(...[0.28, 0.46, 0.64].map((top) => roundedBox(0.22, top, 0.78, top + 0.1, 0.04))),
  },
];

for (const { file, encode, shape } of rasterMarks) {
  const layers = [
    { inside: tile, colour: SLATE },
    { inside: (x, y) => tile(x, y) && shape(x, y), colour: WHITE },
  ];
  writeAsset(`model-logos/${file}`, encode(rasterise(SIZE, layers)));
}

// The voice provider's mark, drawn as vectors: a ring around a dot.
const hex = (rgb) => `#${rgb.map((v) => v.toString(16).padStart(2, '0')).join('')}`;
writeAsset(
  'model-logos/elevenlabs.svg',
  `<svg xmlns="http://www.w3.org/2000/svg" width="${SIZE}" height="${SIZE}" viewBox="0 0 100 100">
  <rect x="2" y="2" width="96" height="96" rx="22" fill="${hex(SLATE)}"/>
  <circle cx="50" cy="50" r="24" fill="none" stroke="${hex(WHITE)}" stroke-width="10"/>
  <circle cx="50" cy="50" r="8" fill="${hex(WHITE)}"/>
</svg>
`,
);
