import { describe, expect, it } from "vitest";
import { listSearch } from "@/lib/list-search";

const items = [
  { name: "Alpha", uri: "x://one" },
  { name: "beta", uri: "x://ALPHA/two" },
  { name: undefined, uri: "x://three" },
  { name: 42, uri: "x://four" },
];
const texts = (item: (typeof items)[number]) => [item.name, item.uri];
const names = (found: readonly (typeof items)[number][]) => found.map((item) => item.uri);

describe("list search", () => {
  it.each([
    ["alpha", ["x://one", "x://ALPHA/two"]],
    ["X://T", ["x://three"]],
    // Texts are searched one at a time, never across two.
    ["betax://", []],
    ["42", []],
    ["nothing", []],
  ])("%j finds %j", (search, found) => {
    expect(names(listSearch(items, texts)(search))).toEqual(found);
  });

  it("answers the list itself for an empty search, and the same when prepared a slice at a time", () => {
    const search = listSearch(items, texts);
    expect(search("")).toBe(items);
    expect([search.prepare(1), search.prepare(2), search.prepare(5)]).toEqual([false, false, true]);
    expect(names(search("alpha"))).toEqual(["x://one", "x://ALPHA/two"]);
  });
});
