export { WidgetErrorBoundary } from "./widget-error-boundary";
export { OptionPicker } from "./option-picker";
export type { OptionPickerProps, PickerGroup, PickerOption } from "./option-picker";
export { SignInGate } from "./sign-in-gate";
export type { SignInGateProps } from "./sign-in-gate";
export { PreviewNotice, PreviewedJson, PreviewedText } from "./previewed-text";
export type { PreviewedTextProps } from "./previewed-text";
export { saveTextFile } from "./save-file";
export { CollapsibleText, DESCRIPTION_LINES, FirstLinesText, ShowMoreButton, WholeText, useShowMore } from "./collapsible-text";
