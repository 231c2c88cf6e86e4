// Ids made by the interface: a prefix, the time in milliseconds, "_" and base-36 characters.

let sequence = 0;

function randomBase36(length: number): string {
  let text = "";
  while (text.length < length) text += Math.random().toString(36).slice(2);
  return text.slice(0, length);
}

// Random characters of a fixed length followed by a page-wide counter, so that two ids made in the
// same millisecond differ even when the random part repeats.
export function uniqueId(prefix = "", randomLength = 10): string {
  sequence += 1;
  return `${prefix}${Date.now()}_${randomBase36(randomLength)}${sequence.toString(36)}`;
}
