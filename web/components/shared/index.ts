export { WidgetErrorBoundary } from "./widget-error-boundary";
export { OptionPicker } from "./option-picker";
export type { OptionPickerProps, PickerGroup, PickerOption } from "./option-picker";
