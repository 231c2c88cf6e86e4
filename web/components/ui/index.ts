// The interface's small component kit.
export { Badge } from "./badge";
export type { BadgeTone } from "./badge";
export { Button, IconButton } from "./button";
export type { ButtonProps, ButtonSize, ButtonVariant, IconButtonProps } from "./button";
export { classNames } from "./class-names";
export { Dialog } from "./dialog";
export type { DialogProps, DialogSize } from "./dialog";
export { SearchField } from "./search-field";
export type { SearchFieldProps } from "./search-field";
export { Spinner } from "./spinner";
export { TabPanel, Tabs } from "./tabs";
export type { TabItem, TabsProps } from "./tabs";
export { TextField } from "./text-field";
export type { TextFieldProps } from "./text-field";
export { ToastProvider, useToast, TOAST_DURATION_MS, VISIBLE_TOASTS } from "./toast";
export type { Toast, ToastApi, ToastOptions, ToastTone } from "./toast";
export { Tooltip } from "./tooltip";
export type { TooltipSide } from "./tooltip";
