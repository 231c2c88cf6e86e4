export { PREVIEW_CHARACTERS, clippedHead, headOf, previewNotice, previewOf, utf8Length } from "./text-preview";
export type { TextPreview } from "./text-preview";
export { firstLines } from "./first-lines";
export type { FirstLines, LinesLimit } from "./first-lines";
export { jsonText } from "./json-text";
export { jsonHeadOf, jsonPreviewOf } from "./json-preview";
