"use client";
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { applyTheme, readStoredTheme, storeTheme, tellShellTheme, type Theme } from "./theme-setting";

export interface ThemeValue {
  theme: Theme;
  setTheme: (theme: Theme) => void;
  toggleTheme: () => void;
}

const ThemeContext = createContext<ThemeValue | null>(null);

export function ThemeProvider({ children }: { children: ReactNode }) {
  const [theme, setThemeState] = useState<Theme>("dark");
  // The theme as last set, so that two toggles before a render flip it twice.
  const current = useRef<Theme>("dark");

  useEffect(() => {
    current.current = readStoredTheme();
    setThemeState(current.current);
    applyTheme(current.current);
    tellShellTheme(current.current);
  }, []);

  const setTheme = useCallback((next: Theme) => {
    current.current = next;
    setThemeState(next);
    storeTheme(next);
    applyTheme(next);
    tellShellTheme(next);
  }, []);

  const toggleTheme = useCallback(() => setTheme(current.current === "dark" ? "light" : "dark"), [setTheme]);

  const value = useMemo(() => ({ theme, setTheme, toggleTheme }), [theme, setTheme, toggleTheme]);
  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}

export function useTheme(): ThemeValue {
  const value = useContext(ThemeContext);
  if (!value) throw new Error("useTheme must be used within ThemeProvider");
  return value;
}
