// What a search looks in, made without React so that stores may keep it.

// Between two texts of an item, so that no search text matches across them.
const APART = "\u0000";

// The texts (those that are strings) as one lower-cased text to search in.
export function searchTextOf(texts: ReadonlyArray<unknown>): string {
  let joined = "";
  let first = true;
  for (const text of texts) {
    if (typeof text !== "string") continue;
    joined = first ? text : joined + APART + text;
    first = false;
  }
  return joined.toLowerCase();
}
