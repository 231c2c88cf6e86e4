// Swagger 2 documents into the generation model. Bodies stay parameters ("in": "body").
import type { IdSource } from "./ids";
import type { ParsedSpec } from "./model";
import { RefResolver } from "./refs";
import { readDocument } from "./operations";
import { readSecuritySchemes } from "./security";
import { asList, asText, type JsonObject } from "./values";

export function readSwagger2(document: JsonObject, newId: IdSource): ParsedSpec {
  const refs = new RefResolver(document);
  const scheme = asText(asList(document.schemes)[0]) ?? "https";
  return readDocument(document, refs, newId, {
    baseUrl: `${scheme}://${asText(document.host) ?? "localhost"}${asText(document.basePath) ?? "/"}`,
    securitySchemes: readSecuritySchemes(document.securityDefinitions, (value) => refs.target(value), false),
    parameterType: (parameter) => asText(parameter.type) ?? "string",
  });
}
