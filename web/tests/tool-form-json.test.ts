import { describe, expect, it } from "vitest";
import { describeJsonSyntaxError, jsonSyntaxError, MAX_SHAPE_LENGTH, readJsonField, schemaShape } from "@/lib/tool-form";

describe("where a JSON text goes wrong", () => {
  it.each([
    ['[{"a":1}', 'expected "," or "]" at line 1, column 9, where the text ends'],
    ['{"a" 1}', 'expected ":" at line 1, column 6, found "1"'],
    ["{a:1}", 'expected a property name in double quotes or "}" at line 1, column 2, found "a"'],
    ['{"a":1,}', 'expected a property name in double quotes at line 1, column 8, found "}"'],
    ["[1,]", 'expected a value at line 1, column 4, found "]"'],
    ["[01]", 'expected "," or "]" at line 1, column 3, found "1"'],
    ['{\n  "a": tru\n}', 'expected a value at line 2, column 8, found "t"'],
    ['"abc', "expected a closing double quote at line 1, column 5, where the text ends"],
    ['"a\\x"', 'expected an escape such as \\n or \\" after the backslash at line 1, column 4, found "x"'],
    ['["one\ntwo"]', 'expected a closing double quote (or \\n) before the line break at line 1, column 6, found "\\n"'],
    ["1 2", 'expected the end of the text at line 1, column 3, found "2"'],
    ["-", "expected a digit at line 1, column 2, where the text ends"],
    ["1.e5", 'expected a digit after the decimal point at line 1, column 3, found "e"'],
  ])("%j: %s", (text, said) => {
    const fault = jsonSyntaxError(text);
    expect(fault && describeJsonSyntaxError(fault)).toBe(said);
    expect(() => JSON.parse(text)).toThrow();
  });

  it("finds no fault where JSON.parse finds none, and follows any depth without recursion", () => {
    for (const text of ['{"a":[1,-2.5e+3,0.5,true,false,null,"\\u00e9\\n\\"",{}]}', " [ ] ", '""', "0", '{"":{"":[]}}']) {
      expect(jsonSyntaxError(text)).toBeUndefined();
      expect(() => JSON.parse(text)).not.toThrow();
    }
    const deep = "[".repeat(200000);
    expect(jsonSyntaxError(deep)).toMatchObject({ line: 1, column: 200001, expected: 'a value or "]"' });
  });

  it.each([
    ["array", "", { state: "empty" }],
    ["array", " \n ", { state: "empty" }],
    ["array", '[{"a": 1}]', { state: "value", value: [{ a: 1 }] }],
    ["object", '{"a": 1}', { state: "value", value: { a: 1 } }],
    ["array", "{}", { state: "invalid", problem: "Not a JSON array: the text is an object" }],
    ["object", "null", { state: "invalid", problem: "Not a JSON object: the text is null" }],
    ["object", '"text"', { state: "invalid", problem: "Not a JSON object: the text is a string" }],
    ["array", "[1", { state: "invalid", problem: 'Not valid JSON: expected "," or "]" at line 1, column 3, where the text ends' }],
  ] as const)("a %s field reads %j as %j", (kind, text, reading) => {
    expect(readJsonField(kind, text)).toEqual(reading);
  });
});

describe("the shape a schema takes", () => {
  it.each([
    [{ type: "array", items: { type: "object", properties: { path: { type: "string" }, n: { type: "integer" } }, required: ["path"] } }, '[{"path": string, "n"?: integer}, …]'],
    [{ type: "object", properties: { mode: { enum: ["a", "b"] }, tags: { type: "array", items: { type: "string" } } } }, '{"mode"?: "a" | "b", "tags"?: [string, …]}'],
    [{ type: "array", items: { anyOf: [{ type: "string" }, { type: "number" }] } }, "[string | number, …]"],
    [{ type: "object", properties: { v: { type: ["string", "null"] } }, required: ["v"] }, '{"v": string | null}'],
    [{ type: "array" }, "array"],
    [{ type: "array", items: { $ref: "#/$defs/node" } }, "[any, …]"],
    [{ type: "array", items: { type: "array", items: { type: "array", items: { type: "array", items: { type: "string" } } } } }, "[[[[…, …], …], …], …]"],
  ])("%j is %s", (schema, shape) => {
    expect(schemaShape(schema)).toBe(shape);
  });

  it("stays short whatever the schema holds", () => {
    const properties = Object.fromEntries(Array.from({ length: 5000 }, (_, i) => [`field_${i}_${"x".repeat(100)}`, { enum: ["y".repeat(10000)] }]));
    const shape = schemaShape({ type: "object", properties });
    expect(shape.length).toBeLessThanOrEqual(MAX_SHAPE_LENGTH);
    expect(shape.endsWith("…")).toBe(true);
  });
});
