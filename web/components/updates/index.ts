export { UpdateChecker, UPDATE_CHECK_DELAY_MS } from "./update-checker";
export { UpdateDialog, noteLines } from "./update-dialog";
export { UpdateNotice } from "./update-notice";
export { UpdateBanner } from "./update-banner";
