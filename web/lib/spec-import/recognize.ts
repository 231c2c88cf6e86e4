// Picks the reader for a parsed document: OpenAPI 3, Swagger 2, Postman, or OpenAPI 3 for any
// other document with `paths`.
import { createIdSource, type IdSource } from "./ids";
import type { ParsedSpec } from "./model";
import { readOpenApi3 } from "./openapi3";
import { readPostman } from "./postman";
import { readSwagger2 } from "./swagger2";
import { isObject } from "./values";

export const UNRECOGNIZED_FORMAT =
  "Unrecognized API specification format. Please provide a valid OpenAPI 3.x, Swagger 2.0, or Postman Collection v2.x JSON.";

export type SpecKind = "openapi3" | "swagger2" | "postman";

export function detectSpecKind(document: unknown): SpecKind | undefined {
  if (!isObject(document)) return undefined;
  if (typeof document.openapi === "string" && document.openapi.startsWith("3.")) return "openapi3";
  if (typeof document.swagger === "string" && document.swagger.startsWith("2.")) return "swagger2";
  if (document.info !== undefined && (document.item !== undefined || document.items !== undefined)) return "postman";
  if (document.paths !== undefined) return "openapi3";
  return undefined;
}

// The document as the generation model; `sourceName` is the URL or file name it came from.
export function recognizeSpec(document: unknown, sourceName = "", newId: IdSource = createIdSource()): ParsedSpec {
  const kind = detectSpecKind(document);
  if (!kind || !isObject(document)) throw new Error(UNRECOGNIZED_FORMAT);
  if (kind === "swagger2") return readSwagger2(document, newId);
  if (kind === "postman") return readPostman(document, newId);
  return readOpenApi3(document, sourceName, newId);
}
