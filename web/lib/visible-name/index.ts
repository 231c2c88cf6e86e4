export { visibleNameParts, visibleNameText } from "./visible-name";
export type { NamePart } from "./visible-name";
