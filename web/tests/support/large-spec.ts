// A synthetic OpenAPI 3 document shaped like the largest published ones: many operations whose
// request bodies reach, through references, one big graph of schemas with cycles and fan-out,
// and a long chain of nested schemas. Used by the import tests and by the import benchmark.

export interface LargeSpecShape {
  operations: number;
  schemas: number;
  chain: number;
  // Length of the filler text in every description.
  descriptionLength: number;
}

export function largeSpecDocument(shape: LargeSpecShape): Record<string, unknown> {
  const filler = "Lorem ipsum dolor sit amet, consectetur adipiscing elit. ".repeat(Math.ceil(shape.descriptionLength / 57))
    .slice(0, shape.descriptionLength);
  const entity = (index: number) => ({ $ref: `#/components/schemas/Entity${(index + shape.schemas) % shape.schemas}` });
  const schemas: Record<string, unknown> = {};
  for (let s = 0; s < shape.schemas; s++) {
    schemas[`Entity${s}`] = {
      type: "object",
      description: `Entity ${s}. ${filler}`,
      properties: {
        id: { type: "string", description: filler },
        displayName: { type: "string", nullable: true },
        createdAt: { type: "string", format: "date-time" },
        parent: entity(s - 1),
        children: { type: "array", items: entity(s + 1) },
        related: entity(s + 7),
        owner: { allOf: [entity(s * 3 + 1)], description: filler },
        details: { $ref: `#/components/schemas/Level${s % shape.chain}` },
      },
    };
  }
  for (let level = 0; level < shape.chain; level++) {
    schemas[`Level${level}`] = {
      type: "object",
      description: `Level ${level}`,
      properties: level + 1 < shape.chain ? { next: { $ref: `#/components/schemas/Level${level + 1}` } } : { end: { type: "boolean" } },
    };
  }
  const paths: Record<string, unknown> = {};
  for (let op = 0; op < shape.operations; op += 2) {
    const target = op % shape.schemas;
    const operation = (verb: string, index: number) => ({
      operationId: `${verb}Entity${index}`,
      summary: `${verb} entity ${index}`,
      description: filler,
      tags: [`group${index % 40}`],
      parameters: [
        { $ref: "#/components/parameters/Select" },
        { name: "consistency", in: "header", schema: { type: "string", enum: ["eventual", "strong"] } },
      ],
      responses: { "200": { description: "OK", content: { "application/json": { schema: entity(target) } } } },
    });
    paths[`/entities${target}/items${op}/{itemId}`] = {
      parameters: [{ name: "itemId", in: "path", required: true, description: "Item key", schema: { type: "string" } }],
      get: operation("get", op),
      ...(op + 1 < shape.operations ? {
        patch: {
          ...operation("update", op + 1),
          requestBody: { required: true, content: { "application/json": { schema: entity(target) } } },
        },
      } : {}),
    };
  }
  return {
    openapi: "3.0.4",
    info: { title: "Synthetic directory", version: "1.0", description: filler },
    servers: [{ url: "https://directory.example.com/v1.0" }],
    components: {
      schemas,
      parameters: { Select: { name: "$select", in: "query", description: "Properties to return", schema: { type: "array" } } },
    },
    paths,
  };
}
