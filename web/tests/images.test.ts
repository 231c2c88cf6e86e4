import { readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";

// The images the interface embeds, as the drawing scripts leave them in public/assets.

const ASSETS = path.resolve(__dirname, "../public/assets");

function size(file: string): [number, number] | string {
  const body = readFileSync(path.join(ASSETS, file));
  if (file.endsWith(".png")) {
    expect(body.subarray(0, 8)).toEqual(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
    return [body.readUInt32BE(16), body.readUInt32BE(20)];
  }
  if (file.endsWith(".webp")) {
    expect(body.toString("ascii", 0, 4) + body.toString("ascii", 8, 16)).toBe("RIFFWEBPVP8L");
    expect(body.readUInt32LE(4)).toBe(body.length - 8);
    expect(body[20]).toBe(0x2f);
    const bits = body.readUInt32LE(21);
    return [(bits & 0x3fff) + 1, ((bits >> 14) & 0x3fff) + 1];
  }
  const text = body.toString("utf8");
  expect(text).toMatch(/^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg"/);
  return /width="(\d+)" height="(\d+)"/.exec(text)!.slice(1).join("x");
}

describe("embedded images", () => {
  it.each([
    ["logo.png", [256, 256]],
    ["in-app.png", [128, 128]],
    ["model-logos/gemini.webp", [64, 64]],
    ["model-logos/openai.webp", [64, 64]],
    ["model-logos/hugging-face.png", [64, 64]],
    ["model-logos/openrouter-icon.webp", [64, 64]],
    ["model-logos/elevenlabs.svg", "64x64"],
  ])("%s is there in its format and size", (file, expected) => {
    expect(size(file)).toEqual(expected);
  });
});
