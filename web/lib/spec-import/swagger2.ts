// Swagger 2 documents into the generation model. A body parameter becomes the request body; form
// parameters stay parameters, sent as a form body of the media type that `consumes` allows.
import type { IdSource } from "./ids";
import type { ApiParameter, ParsedSpec } from "./model";
import { RefResolver } from "./refs";
import { readDocument, type OperationContext, type RequestBodyShape } from "./operations";
import { chooseMediaType, fitPatchType } from "./media";
import { readSecuritySchemes } from "./security";
import { asBoolean, asList, asObject, asText, asTextList, type JsonObject } from "./values";

const FORM = "application/x-www-form-urlencoded";
const MULTIPART = "multipart/form-data";

export function readSwagger2(document: JsonObject, newId: IdSource): ParsedSpec {
  const refs = new RefResolver(document);
  const scheme = asText(asList(document.schemes)[0]) ?? "https";
  return readDocument(document, refs, newId, {
    baseUrl: `${scheme}://${asText(document.host) ?? "localhost"}${asText(document.basePath) ?? "/"}`,
    securitySchemes: readSecuritySchemes(document.securityDefinitions, (value) => refs.target(value), false),
    parameterType: (parameter) => asText(parameter.type) ?? "string",
    serialisation: collectionFormat,
    requestBody: (context) => readRequestBody(context, document, refs),
    inBody: (parameter) => parameter.in === "body",
  });
}

function collectionFormat(parameter: JsonObject, read: ApiParameter): Partial<ApiParameter> {
  const format = asText(parameter.collectionFormat);
  return read.type === "array" && format !== undefined ? { collectionFormat: format } : {};
}

// The body parameter as the request body (the operation's own before the path's), in the media
// type that the operation consumes (the first JSON one, else the first); else, with form
// parameters, a form body.
function readRequestBody(context: OperationContext, document: JsonObject, refs: RefResolver): RequestBodyShape | undefined {
  const consumes = asTextList("consumes" in context.operation ? context.operation.consumes : document.consumes);
  const parameters = [...asList(context.operation.parameters), ...asList(context.pathItem.parameters)]
    .map((raw) => asObject(refs.target(raw)));
  const body = parameters.find((parameter) => parameter.in === "body");
  if (body) {
    const first = chooseMediaType(consumes) ?? "application/json";
    const schema = asObject(refs.target(body.schema));
    const requestBody = {
      contentType: fitPatchType(first, consumes, asText(schema.type)),
      schema: body.schema === undefined ? undefined : refs.expand(body.schema),
      required: asBoolean(body.required),
      description: asText(body.description),
    };
    return { requestBody, fields: [] };
  }
  const fields = parameters.filter((parameter) => parameter.in === "formData");
  if (fields.length === 0) return undefined;
  const requestBody = {
    contentType: consumes.includes(MULTIPART) ? MULTIPART : FORM,
    required: fields.some((field) => asBoolean(field.required)),
  };
  return { requestBody, fields: [] };
}
