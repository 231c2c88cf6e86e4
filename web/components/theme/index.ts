export { ThemeProvider, useTheme } from "./theme-provider";
export type { ThemeValue } from "./theme-provider";
export { THEME_STORAGE_KEY, applyTheme, readStoredTheme } from "./theme-setting";
export type { Theme } from "./theme-setting";
