// Shapes in a 0..1 square and their drawing into RGBA pixels with smooth edges.

const SAMPLES = 4; // per axis and pixel

// Each shape answers whether a point lies inside it.
export const roundedBox = (x0, y0, x1, y1, r) => (x, y) => {
  const cx = Math.min(Math.max(x, x0 + r), x1 - r);
  const cy = Math.min(Math.max(y, y0 + r), y1 - r);
  return x >= x0 && x <= x1 && y >= y0 && y <= y1 && (x - cx) ** 2 + (y - cy) ** 2 <= r * r;
};
export const disc = (cx, cy, r) => (x, y) => (x - cx) ** 2 + (y - cy) ** 2 <= r * r;
export const ring = (cx, cy, outer, inner) => (x, y) => disc(cx, cy, outer)(x, y) && !disc(cx, cy, inner)(x, y);
// A convex polygon whose corners run clockwise on the screen (y grows downwards).
export const polygon = (corners) => (x, y) =>
  corners.every(([ax, ay], i) => {
    const [bx, by] = corners[(i + 1) % corners.length];
    return (bx - ax) * (y - ay) - (by - ay) * (x - ax) >= 0;
  });
export const anyOf = (...shapes) => (x, y) => shapes.some((inside) => inside(x, y));

// Layers bottom first: { inside(x, y), colour: [r, g, b] or (x, y) => [r, g, b] }. A sample takes
// the colour of the topmost layer holding it; a sample outside every layer is transparent.
export function rasterise(size, layers) {
  const rgba = Buffer.alloc(size * size * 4);
  const n = SAMPLES * SAMPLES;
  for (let py = 0; py < size; py++) {
    for (let px = 0; px < size; px++) {
      let r = 0, g = 0, b = 0, a = 0;
      for (let sy = 0; sy < SAMPLES; sy++) {
        for (let sx = 0; sx < SAMPLES; sx++) {
          const x = (px + (sx + 0.5) / SAMPLES) / size;
          const y = (py + (sy + 0.5) / SAMPLES) / size;
          const layer = layers.findLast((candidate) => candidate.inside(x, y));
          if (!layer) continue;
          const [cr, cg, cb] = typeof layer.colour === 'function' ? layer.colour(x, y) : layer.colour;
          r += cr; g += cg; b += cb; a += 1;
        }
      }
      const pixel = a === 0 ? [0, 0, 0, 0] : [r / a, g / a, b / a, (255 * a) / n].map(Math.round);
      rgba.set(pixel, (py * size + px) * 4);
    }
  }
  return { width: size, height: size, rgba };
}
