import fs from "node:fs";
import http from "node:http";
import type { AddressInfo } from "node:net";
import path from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import {
  acceptsDroppedFile, createIdSource, detectSpecKind, importSpecFromFile, importSpecFromUrl, INVALID_JSON_FILE,
  parseJson, parseYaml, PLACEHOLDER_BASE_URL, recognizeSpec, UNRECOGNIZED_FORMAT, type ParsedApi, type ParsedSpec,
} from "@/lib/spec-import";
import { MAX_EXPANSION_DEPTH, MAX_EXPANSION_SIZE } from "@/lib/spec-import/refs";
import { largeSpecDocument } from "./support/large-spec";
import { installShell } from "./support/fake-shell";

const FIXTURES = path.join(__dirname, "fixtures/spec-import");
const read = (name: string) => fs.readFileSync(path.join(FIXTURES, name), "utf8");

// Ids are random: each distinct id becomes "id-1", "id-2", ... in order of first appearance, so an
// operation shared by two collections keeps one id.
function normaliseIds(spec: ParsedSpec): unknown {
  const copy = JSON.parse(JSON.stringify(spec)) as ParsedSpec;
  const names = new Map<string, string>();
  const rename = (id: string) => {
    if (!names.has(id)) names.set(id, `id-${names.size + 1}`);
    return names.get(id)!;
  };
  copy.id = rename(copy.id);
  for (const collection of copy.collections) {
    collection.id = rename(collection.id);
    for (const api of collection.apis) api.id = rename(api.id);
  }
  return copy;
}

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

describe("documents into the generation model", () => {
  // Each document against its golden model (<name>.model.json; MARROWDESK_UPDATE_GOLDEN=1 writes them).
  const table: Array<{ file: string; source: string; what: string }> = [
    { file: "openapi30-pets.json", source: "pets.json", what: "OpenAPI 3.0: path-level parameters replaced, empty tag list" },
    { file: "openapi31-refs.yaml", source: "http://127.0.0.1:1/tree.yaml", what: "OpenAPI 3.1 YAML with references and a cycle" },
    { file: "openapi-security-override.json", source: "", what: "operation security overriding the global one" },
    { file: "openapi-shared-tags.json", source: "", what: "two tags sharing an operation" },
    { file: "swagger2-basepath.json", source: "", what: "Swagger 2 with basePath" },
    { file: "swagger2-no-host.json", source: "", what: "Swagger 2 without host" },
    { file: "postman21-folders.json", source: "team.json", what: "Postman 2.1 with folders and variables" },
    { file: "openapi-deep-refs.json", source: "", what: "a chain of references deeper than the expansion's bound" },
    { file: "postman-path-variables.json", source: "", what: "Postman :name segments as path parameters" },
    { file: "postman-repeated-names.json", source: "", what: "Postman requests of one name, a repeated query key" },
    { file: "openapi-digit-names.json", source: "", what: "names that begin with a digit" },
    { file: "openapi-shared-parameter-names.json", source: "", what: "one parameter name in two places" },
    { file: "openapi-colliding-names.json", source: "", what: "tags and operation ids that collide" },
    { file: "openapi-api-key-query.json", source: "", what: "API keys in the query and in a header" },
    { file: "swagger2-body-form.json", source: "", what: "Swagger 2 body parameters as the request body, form parameters" },
    { file: "swagger2-collection-formats.json", source: "", what: "Swagger 2 array query parameters with each collectionFormat" },
    { file: "openapi-array-query.json", source: "", what: "OpenAPI 3 array and object query parameters by style and explode" },
    { file: "openapi-header-cookie.json", source: "", what: "header and cookie parameters, an API key in a cookie" },
    { file: "postman-variable-segments.json", source: "", what: "Postman {{name}} path segments as path parameters" },
    { file: "openapi-request-bodies.json", source: "", what: "OpenAPI 3 form, multipart, binary, text and JSON bodies" },
    { file: "swagger2-petstore-keys.json", source: "", what: "Swagger 2 keys per operation, an array body, a path value" },
    { file: "openapi-security-per-operation.json", source: "", what: "API keys of each operation's own scheme" },
    { file: "openapi-path-shapes.json", source: "", what: "server variables, a path with a fragment, styled path, header and cookie values" },
    { file: "postman-bodies-and-urls.json", source: "", what: "Postman form bodies, raw URLs under {{baseUrl}}, Content-Type entries" },
    { file: "openapi-long-names.json", source: "", what: "operation ids longer than tool names may be" },
    { file: "openapi-get-bodies-and-headers.json", source: "", what: "GET and HEAD bodies, Content-Type, Accept and Authorization header parameters, blank descriptions" },
    { file: "openapi-media-ranges-and-patches.json", source: "", what: "media ranges, JSON Patch beside a merge patch, a multipart array of files" },
    { file: "openapi-nested-values.json", source: "", what: "deepObject form fields, space- and pipe-delimited query objects" },
    { file: "openapi-key-requirements.json", source: "", what: "an API key among an operation's requirements, OAuth 2 alone" },
    { file: "openapi-schemes-without-requirements.json", source: "", what: "security schemes that no requirement names" },
    { file: "postman-oauth2-requests.json", source: "", what: "Postman requests with OAuth 2 and API key authentication" },
    { file: "openapi-operation-servers.json", source: "", what: "a protocol-relative server, servers of a path and of an operation" },
    { file: "openapi-bodies-under-ranges.json", source: "", what: "JSON, text and binary bodies under media ranges" },
    { file: "openapi-server-variables.json", source: "", what: "variables of the document's server and of a path's own" },
    { file: "openapi-key-combinations.json", source: "", what: "a requirement of three API keys together, one of them alone" },
    { file: "openapi-reserved-query.json", source: "", what: "query values that keep reserved characters" },
    { file: "openapi-origin-variables.json", source: "", what: "server variables of a whole origin, a scheme and a port" },
    { file: "openapi-bearer-and-key.json", source: "", what: "requirements that name a bearer scheme beside API keys" },
    { file: "swagger2-keys-together.json", source: "", what: "Swagger 2 requirement of two API keys together" },
    { file: "openapi-non-ascii-tags.json", source: "", what: "tags beyond ASCII" },
  ];
  it.each(table)("$what ($file)", ({ file, source }) => {
    const text = read(file);
    const spec = recognizeSpec(file.endsWith(".yaml") ? parseYaml(text) : parseJson(text), source);
    const golden = path.join(FIXTURES, file.replace(/\.(json|yaml)$/, ".model.json"));
    const actual = normaliseIds(spec);
    if (process.env.MARROWDESK_UPDATE_GOLDEN === "1") fs.writeFileSync(golden, JSON.stringify(actual, null, 2) + "\n");
    expect(actual).toEqual(JSON.parse(fs.readFileSync(golden, "utf8")));
  });

  it("shares one operation object between the collections of its tags", () => {
    const spec = recognizeSpec(parseJson(read("openapi-shared-tags.json")));
    const [orders, reports] = spec.collections;
    expect(orders.apis[0]).toBe(reports.apis[0]);
    expect(orders.apis.map((api) => api.operationId)).toEqual(["listOrders", "createOrder"]);
  });

  it("leaves out, with a warning, parameters that lack a name or location after resolving", () => {
    const spec = recognizeSpec(parseYaml(read("openapi31-refs.yaml")));
    expect(spec.collections[0].apis[0].parameters.map((p) => p.name)).toEqual(["nodeId"]);
    const warnings = vi.mocked(console.warn).mock.calls.map((call) => call.join(" "));
    expect(warnings.filter((w) => w.includes("left out of GET /nodes/{nodeId}"))).toHaveLength(2);
    expect(warnings.some((w) => w.includes("Reference not found: #/components/parameters/Missing"))).toBe(true);
  });

  // Operations without tags are tagged "Default"; those with an empty list join no collection,
  // unless no collection comes about at all. Each collection: its name, its operations and their tags.
  it.each([
    { what: "every tag list empty", version: { openapi: "3.0.0" }, a: [], b: [],
      collections: [["Default", [["get__a", []], ["post__b", []]]]] },
    { what: "some tag lists empty", version: { swagger: "2.0" }, a: ["pets"], b: [],
      collections: [["pets", [["get__a", ["pets"]]]]] },
    { what: "no tags beside an empty list", version: { openapi: "3.1.0" }, a: undefined, b: [],
      collections: [["Default", [["get__a", ["Default"]]]]] },
    { what: "no tags at all", version: { openapi: "3.0.0" }, a: undefined, b: undefined,
      collections: [["Default", [["get__a", ["Default"]], ["post__b", ["Default"]]]]] },
  ])("groups operations with $what", ({ version, a, b, collections }) => {
    const spec = recognizeSpec({ ...version, paths: { "/a": { get: { tags: a } }, "/b": { post: { tags: b } } } });
    expect(spec.collections.map((c) => [c.name, c.apis.map((api) => [api.operationId, api.tags])])).toEqual(collections);
  });

  it("gives a document without operations an empty Default", () => {
    expect(recognizeSpec({ swagger: "2.0", info: { title: "Empty" } }).collections.map((c) => [c.name, c.apis]))
      .toEqual([["Default", []]]);
  });

  it("gives an OpenAPI document without servers the origin of its URL, or the placeholder", () => {
    const document = { openapi: "3.0.0", paths: { "/a": { get: {} } } };
    expect(recognizeSpec(document, "http://127.0.0.1:4010/docs/spec.json").baseUrl).toBe("http://127.0.0.1:4010");
    expect(recognizeSpec(document, "spec.json").baseUrl).toBe(PLACEHOLDER_BASE_URL);
    expect(recognizeSpec(document).collections[0].apis[0].baseUrl).toBe(PLACEHOLDER_BASE_URL);
  });

  it.each([
    ["variables take their default, else their first enum value",
      { url: "{scheme}://{host}/v{major}", variables: { scheme: { default: "http", enum: ["https"] }, host: { enum: ["a.example.com"] }, major: { default: 2 } } },
      "", "http://a.example.com/v2"],
    ["a variable the server does not define stays as written", { url: "https://{region}.example.com" }, "", "https://{region}.example.com"],
    ["a relative URL read from an address is resolved against it", { url: "/api/v3" }, "http://127.0.0.1:4010/docs/openapi.json",
      "http://127.0.0.1:4010/api/v3"],
    ["a relative URL read from a file stays as written", { url: "/api/v3" }, "openapi.json", "/api/v3"],
    ["a protocol-relative URL takes https", { url: "//api.example.com/v1" }, "http://127.0.0.1:4010/openapi.json",
      "https://api.example.com/v1"],
  ])("gives the base URL of the first server: %s", (_, server, source, baseUrl) => {
    const spec = recognizeSpec({ openapi: "3.0.0", servers: [server], paths: { "/a": { get: {} } } }, source);
    expect([spec.baseUrl, spec.collections[0].apis[0].baseUrl, spec.servers]).toEqual([baseUrl, baseUrl, [server.url]]);
  });

  it("turns values of the wrong kind into text", () => {
    const spec = recognizeSpec({
      openapi: "3.0.0",
      info: { title: 42, version: 1.5, description: { content: "described" } },
      paths: { "/x": { get: { summary: 7, tags: [3], parameters: [{ name: 1, in: "query", default: { a: 1 }, required: "true" }] } } },
    });
    expect([spec.title, spec.version, spec.description]).toEqual(["42", "1.5", "described"]);
    const api = spec.collections[0].apis[0];
    expect([api.name, api.tags, spec.collections[0].name]).toEqual(["7", ["3"], "3"]);
    expect(api.parameters[0]).toEqual({ name: "1", in: "query", required: true, type: "string", default: '{"a":1}' });
  });

  it("keeps a document's __proto__ keys as plain data", () => {
    const spec = recognizeSpec(JSON.parse(
      '{"openapi": "3.0.0", "components": {"securitySchemes": {"__proto__": {"type": "oauth2"}}}, "security": [{"__proto__": []}],' +
      ' "paths": {"/a": {"post": {"requestBody": {"content": {"application/json": {"schema": {"__proto__": {"type": "string"}}}}}}}}}'));
    expect(Object.keys(spec.securitySchemes)).toEqual(["__proto__"]);
    expect(spec.globalAuth).toEqual({ type: "oauth2" });
    expect(JSON.stringify(spec.collections[0].apis[0].requestBody?.schema)).toBe('{"__proto__":{"type":"string"}}');
  });

  it("reads a Postman version given as text, else its schema", () => {
    expect(recognizeSpec({ info: { version: "2.0.1" }, item: [] }).version).toBe("2.0.1");
    expect(recognizeSpec({ info: { version: { major: 1 }, schema: "s" }, item: [] }).version).toBe("s");
    expect(recognizeSpec({ info: { version: { string: "1.0" } }, item: [] }).version).toBe("1.0");
  });
});

// The JSON text's length and nesting of a value, or undefined when it holds more than `limit` values
// (an expansion shared over and over, which JSON text would write out each time).
function measure(value: unknown, limit = 100_000): { size: number; depth: number } | undefined {
  let count = 0;
  const depthOf = (item: unknown): number => {
    if (++count > limit) throw new RangeError("too large");
    if (typeof item !== "object" || item === null) return 0;
    return 1 + Math.max(0, ...Object.values(item).map(depthOf));
  };
  try {
    const depth = depthOf(value);
    return { size: JSON.stringify(value).length, depth };
  } catch (error) {
    if (error instanceof RangeError) return undefined;
    throw error;
  }
}

describe("expanding references", () => {
  const bodies = (spec: ParsedSpec) =>
    [...new Set(spec.collections.flatMap((c) => c.apis))].filter((api): api is ParsedApi & Required<Pick<ParsedApi, "requestBody">> =>
      api.requestBody !== undefined);

  it("keeps every request body of a large document within the bounds, and the command's message within the backend's nesting", () => {
    const spec = recognizeSpec(largeSpecDocument({ operations: 600, schemas: 150, chain: 90, descriptionLength: 60 }));
    const withBody = bodies(spec);
    expect(withBody).toHaveLength(300);
    for (const api of withBody) {
      const measured = measure(api.requestBody.schema);
      expect(measured, api.operationId).toBeDefined();
      expect(measured!.size).toBeLessThanOrEqual(MAX_EXPANSION_SIZE);
      expect(measured!.depth).toBeLessThanOrEqual(MAX_EXPANSION_DEPTH);
    }
    // Past the bounds a referenced schema is a plain object schema with its description.
    const text = JSON.stringify({ id: "1", cmd: "generate_from_spec", args: { config: { spec } } });
    expect(text).toMatch(/\{"type":"object","description":"Entity \d+\. Lorem ipsum[^"]*"\}/);
    expect(text.length).toBeLessThan(withBody.length * MAX_EXPANSION_SIZE + 1_000_000);
    // The backend refuses 128 levels.
    expect(measure(JSON.parse(text), Infinity)!.depth).toBeLessThan(128);
  });

  it("expands a chain as deep as the bound allows, then ends it in a plain object schema with its description", () => {
    const spec = recognizeSpec(parseJson(read("openapi-deep-refs.json")));
    const [chain, shallow] = spec.collections[0].apis.map((api) => api.requestBody?.schema);
    let node = chain as { description?: string; properties?: { next?: unknown } };
    let levels = 0;
    while (node.properties?.next) {
      node = node.properties.next as typeof node;
      levels++;
    }
    // Each level is an object and its properties; the last one's plain form is one level more.
    expect(levels).toBe(MAX_EXPANSION_DEPTH / 2 - 1);
    expect(node).toEqual({ type: "object", description: `Level ${levels}` });
    expect(measure(chain)!.depth).toBeLessThanOrEqual(MAX_EXPANSION_DEPTH);
    // A short part of the same chain is expanded in full.
    expect(shallow).toEqual({
      type: "object",
      properties: { leaf: { type: "object", description: "Level 68", properties: {
        next: { type: "object", description: "Level 69", properties: { end: { type: "boolean" } } } } } },
    });
  });
});

describe("recognising a document", () => {
  const table: Array<[string, unknown, string | undefined]> = [
    ["openapi 3.x wins over swagger", { openapi: "3.1.0", swagger: "2.0", paths: {} }, "openapi3"],
    ["swagger 2.x wins over Postman keys", { swagger: "2.0", info: {}, item: [] }, "swagger2"],
    ["Postman by info and item", { info: {}, item: [] }, "postman"],
    ["Postman by info and items", { info: {}, items: [] }, "postman"],
    ["Postman keys win over paths", { info: {}, item: [], paths: {} }, "postman"],
    ["paths alone", { paths: {} }, "openapi3"],
    ["another openapi version with paths", { openapi: "2.5", paths: {} }, "openapi3"],
    ["swagger 1.2 with paths", { swagger: "1.2", paths: {} }, "openapi3"],
    ["openapi as a number, no paths", { openapi: 3 }, undefined],
    ["item without info", { item: [] }, undefined],
    ["a list", [], undefined],
    ["null", null, undefined],
  ];
  it.each(table)("%s", (_, document, kind) => {
    expect(detectSpecKind(document)).toBe(kind);
    if (kind === undefined) expect(() => recognizeSpec(document)).toThrow(UNRECOGNIZED_FORMAT);
    else expect(recognizeSpec(document).source).toBe(kind === "postman" ? "postman" : "openapi");
  });

  it("keeps YAML versions written as numbers as written", () => {
    const document = parseYaml("swagger: 2.0\ninfo:\n  version: 1.10\n  x-example:\n    version: 1.0\npaths: {}\n");
    expect(detectSpecKind(document)).toBe("swagger2");
    expect(recognizeSpec(document).version).toBe("1.10");
    expect(document).toMatchObject({ info: { "x-example": { version: 1 } } });
    expect(() => parseYaml("a: [1,\n")).toThrow();
  });
});

describe("ids", () => {
  it("draws again when a draw is empty or already used", () => {
    const draws = [0.5, 0.5, 0, 0.25];
    const newId = createIdSource(() => draws.shift()!);
    expect([newId(), newId()]).toEqual([(0.5).toString(36).substring(2, 11), (0.25).toString(36).substring(2, 11)]);
  });

  it("gives every record of one import its own id, up to nine base-36 characters", () => {
    let n = 0;
    const repeating = () => [0.1, 0.2, 0.3, 0.1, 0.2, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9][n++ % 11];
    const spec = recognizeSpec(parseJson(read("openapi-shared-tags.json")), "", createIdSource(repeating));
    const ids = [spec.id, ...spec.collections.map((c) => c.id), ...new Set(spec.collections.flatMap((c) => c.apis.map((a) => a.id)))];
    expect(new Set(ids).size).toBe(ids.length);
    const real = recognizeSpec(parseJson(read("openapi-shared-tags.json")));
    expect(real.id).toMatch(/^[a-z0-9]{1,9}$/);
  });
});

describe("importing from a URL", () => {
  let server: http.Server;
  let base: string;
  const pets = read("openapi30-pets.json");
  const noServers = JSON.stringify({ openapi: "3.0.0", info: { title: "Bare" }, paths: { "/a": { get: {} } } });
  const routes: Record<string, { type: string; body: string; status?: number }> = {
    "/pets.json": { type: "application/json", body: pets },
    "/tree": { type: "application/x-yaml; charset=utf-8", body: read("openapi31-refs.yaml") },
    "/tree.yml": { type: "text/plain", body: read("openapi31-refs.yaml") },
    "/bare": { type: "application/json", body: noServers },
    "/broken": { type: "application/json", body: "{ not json" },
    "/broken.yaml": { type: "text/plain", body: "a: [1,\n" },
  };

  beforeAll(async () => {
    server = http.createServer((request, response) => {
      const route = routes[request.url ?? ""];
      if (!route) {
        response.writeHead(404, "Not Found").end("missing");
        return;
      }
      response.writeHead(200, { "content-type": route.type }).end(route.body);
    });
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  });
  afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));

  it("reads JSON, and YAML by content type or by name", async () => {
    expect((await importSpecFromUrl(`${base}/pets.json`)).title).toBe("Pet Store");
    for (const route of ["/tree", "/tree.yml"]) {
      const spec = await importSpecFromUrl(base + route);
      expect([spec.title, spec.version, spec.baseUrl]).toEqual(["Tree Service", "2.0", base]);
    }
    expect((await importSpecFromUrl(`${base}/bare`)).baseUrl).toBe(base);
  });

  it("fails with the status, or the parser's message", async () => {
    await expect(importSpecFromUrl(`${base}/missing.json`)).rejects.toThrow(/^Failed to fetch OpenAPI spec: 404 Not Found$/);
    const jsonError = (() => {
      try {
        JSON.parse("{ not json");
      } catch (error) {
        return (error as Error).message;
      }
    })();
    await expect(importSpecFromUrl(`${base}/broken`)).rejects.toThrow(jsonError);
    await expect(importSpecFromUrl(`${base}/broken.yaml`)).rejects.toThrow(/./);
  });

  // The web view refuses to read an address whose server sends no CORS header: its fetch fails
  // as "Load failed". The desktop shell's proxy reads it as the server answers.
  const refused: typeof fetch = async () => {
    throw new TypeError("Load failed");
  };
  const proxyShell = () => installShell({
    http_proxy: async ({ url }) => {
      try {
        const reply = await fetch(String(url));
        return { status: reply.status, body: await reply.text() };
      } catch (error) {
        throw `HTTP request failed: ${(error as Error).message}`;
      }
    },
  });

  it("reads a document the page may not read through the backend's proxy, telling a status from an address not reached", async () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    vi.spyOn(console, "error").mockImplementation(() => {});
    try {
      const { calls } = proxyShell();
      expect((await importSpecFromUrl(`${base}/pets.json`, refused)).title).toBe("Pet Store");
      expect(calls).toEqual([["http_proxy", { url: `${base}/pets.json`, method: "GET", headers: {}, body: null }]]);
      // No content type comes through the proxy: YAML by the name, or by a text that is not JSON.
      expect((await importSpecFromUrl(`${base}/tree`, refused)).title).toBe("Tree Service");
      await expect(importSpecFromUrl(`${base}/missing.json`, refused)).rejects.toThrow(/^Failed to fetch OpenAPI spec: 404$/);
      const closed = `http://127.0.0.1:1/pets.json`;
      await expect(importSpecFromUrl(closed, refused)).rejects.toThrow(
        new RegExp(`^Failed to fetch OpenAPI spec: ${closed.replace(/[.]/g, "\\.")} could not be reached \\(HTTP request failed: `));
    } finally {
      delete window.__MARROWDESK__;
    }
    // Outside the desktop shell there is no proxy: the failure says what may have gone wrong.
    await expect(importSpecFromUrl(`${base}/pets.json`, refused)).rejects.toThrow(
      `Failed to fetch OpenAPI spec: ${base}/pets.json could not be reached, or its server does not let this page read it (Load failed)`);
  });
});

describe("importing from a file", () => {
  it("reads any of the three kinds as JSON, never YAML", () => {
    expect(importSpecFromFile(read("postman21-folders.json"), "team.json").source).toBe("postman");
    expect(importSpecFromFile(read("swagger2-basepath.json"), "legacy.json").baseUrl).toBe("http://shop.example.com:8443/api/v2");
    expect(() => importSpecFromFile(read("openapi31-refs.yaml"), "tree.yaml")).toThrow(INVALID_JSON_FILE);
    expect(() => importSpecFromFile('{"name": "nothing"}', "x.json")).toThrow(UNRECOGNIZED_FORMAT);
  });

  it.each([["team.json", true], ["team.yaml", false], ["team.json.txt", false], ["json", false]])(
    "drop zone takes %s: %s", (name, taken) => expect(acceptsDroppedFile(name)).toBe(taken));
});
