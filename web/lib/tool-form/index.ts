export { describeJsonSyntaxError, jsonSyntaxError } from "./json-syntax";
export type { JsonSyntaxError } from "./json-syntax";
export { readJsonField } from "./json-field";
export type { JsonFieldReading, JsonKind } from "./json-field";
export { MAX_SHAPE_LENGTH, schemaShape } from "./schema-shape";
