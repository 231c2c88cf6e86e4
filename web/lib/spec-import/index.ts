export * from "./model";
export { createIdSource, type IdSource } from "./ids";
export { detectSpecKind, recognizeSpec, UNRECOGNIZED_FORMAT, type SpecKind } from "./recognize";
export { parseJson, parseYaml } from "./parse-text";
export { acceptsDroppedFile, importSpecFromFile, importSpecFromUrl, INVALID_JSON_FILE } from "./import";
