export { MarkdownView } from "./markdown-view";
export { highlightCode, escapeMarkup } from "./highlight";
