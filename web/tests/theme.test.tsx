import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { ThemeProvider, useTheme } from "@/components/theme";

function Probe() {
  const { theme, setTheme, toggleTheme } = useTheme();
  return (
    <>
      <p role="status">{theme}</p>
      <button onClick={toggleTheme}>toggle</button>
      <button onClick={() => setTheme("light")}>light</button>
    </>
  );
}

const root = document.documentElement;

afterEach(() => {
  cleanup();
  localStorage.clear();
  root.className = "";
  root.removeAttribute("style");
});

describe("theme setting", () => {
  it.each([
    [null, "dark"], ["light", "light"], ["dark", "dark"], ["Light", "dark"], ["blue", "dark"],
  ])("a stored %j starts %s and is applied to the root", (stored, theme) => {
    if (stored !== null) localStorage.setItem("theme", stored);
    render(<ThemeProvider><Probe /></ThemeProvider>);
    expect(screen.getByRole("status").textContent).toBe(theme);
    expect(root.classList.contains("dark")).toBe(theme === "dark");
    expect(root.style.colorScheme).toBe(theme);
    expect(root.style.getPropertyValue("--page-bg")).toBe(theme === "dark" ? "#0E0F14" : "#F5F6FA");
  });

  it("stores and applies every change, and two toggles flip twice", () => {
    render(<ThemeProvider><Probe /></ThemeProvider>);
    act(() => screen.getByText("toggle").click());
    expect(localStorage.getItem("theme")).toBe("light");
    expect(root.classList.contains("dark")).toBe(false);
    expect(root.style.getPropertyValue("--page-fg")).toBe("#121217");
    act(() => {
      screen.getByText("toggle").click();
      screen.getByText("toggle").click();
    });
    expect(screen.getByRole("status").textContent).toBe("light");
    act(() => screen.getByText("toggle").click());
    expect(localStorage.getItem("theme")).toBe("dark");
    expect(root.classList.contains("dark")).toBe(true);
    act(() => screen.getByRole("button", { name: "light" }).click());
    expect(localStorage.getItem("theme")).toBe("light");
  });

  it("refuses to be read outside the provider", () => {
    const quiet = console.error;
    console.error = () => {};
    try {
      expect(() => render(<Probe />)).toThrow("useTheme must be used within ThemeProvider");
    } finally {
      console.error = quiet;
    }
  });
});
