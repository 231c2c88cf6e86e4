// Draws the studio's logo: a rounded indigo square holding a white desk (a top and two legs) with
// a round lamp above it, into public/assets/in-app.png (128 pixels) and public/assets/logo.png
// (256 pixels). Run it again after changing the drawing: `node scripts/draw-logo.mjs`.
import { encodePng } from './images/encode.mjs';
import { anyOf, disc, rasterise, roundedBox } from './images/raster.mjs';
import { writeAsset } from './images/write-asset.mjs';

const tile = roundedBox(0.02, 0.02, 0.98, 0.98, 0.22);
const desk = anyOf(
  roundedBox(0.2, 0.5, 0.8, 0.6, 0.03), // top
  roundedBox(0.26, 0.58, 0.35, 0.8, 0.02), // left leg
  roundedBox(0.65, 0.58, 0.74, 0.8, 0.02), // right leg
  disc(0.5, 0.33, 0.1), // lamp
);

// Indigo at the top left to violet at the bottom right.
function tileColour(x, y) {
  const t = (x + y) / 2;
  return [79 + (124 - 79) * t, 70 + (58 - 70) * t, 229 + (237 - 229) * t];
}

const layers = [
  { inside: tile, colour: tileColour },
  { inside: (x, y) => tile(x, y) && desk(x, y), colour: [255, 255, 255] },
];
writeAsset('in-app.png', encodePng(rasterise(128, layers)));
writeAsset('logo.png', encodePng(rasterise(256, layers)));
