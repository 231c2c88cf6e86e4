export { SettingsPage } from "./settings-page";
export { reloadNotice } from "./general-section";
export { cspReloadUrl, readCspMode, switchCspMode, readStudioPort } from "./csp-mode";
export { clearAllData, CLEAR_ALL_QUESTION } from "./clear-all-data";
export { latencyTone, pingServer } from "./connectivity";
export { searchModelGroups } from "./model-search";
