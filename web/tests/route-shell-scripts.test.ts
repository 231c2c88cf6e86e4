import { beforeEach, describe, expect, it } from "vitest";
import { sidebarWidthScript } from "@/lib/route-shell/sidebar-width-script";
import { themeScript } from "@/lib/route-shell/theme-script";
import { strictPolicySwitchScript } from "@/lib/route-shell/strict-policy.mjs";

const run = (script: string) => new Function(script)();
const root = document.documentElement;

beforeEach(() => {
  window.localStorage.clear();
  root.className = "antialiased";
  root.removeAttribute("style");
  document.head.innerHTML = "";
});

describe("theme script", () => {
  it.each([
    [null, true, "#0E0F14", "#E9E9F0"],
    ["dark", true, "#0E0F14", "#E9E9F0"],
    ["system", true, "#0E0F14", "#E9E9F0"],
    ["light", false, "#F5F6FA", "#121217"],
  ])("stored theme %s paints dark=%s", (stored, dark, background, foreground) => {
    if (stored !== null) window.localStorage.setItem("theme", stored);
    run(themeScript);
    expect(root.classList.contains("dark")).toBe(dark);
    expect(root.classList.contains("antialiased")).toBe(true);
    expect(root.style.colorScheme).toBe(dark ? "dark" : "light");
    expect(root.style.getPropertyValue("--page-bg")).toBe(background);
    expect(root.style.getPropertyValue("--page-fg")).toBe(foreground);
  });
});

describe("sidebar width script", () => {
  it("follows the stored flag now, on storage events and on sidebar-toggle", () => {
    const width = () => root.style.getPropertyValue("--sidebar-width");
    run(sidebarWidthScript);
    expect(width()).toBe("15rem");
    window.localStorage.setItem("sidebar_collapsed", "true");
    window.dispatchEvent(new Event("sidebar-toggle"));
    expect(width()).toBe("4.5rem");
    window.localStorage.setItem("sidebar_collapsed", "false");
    window.dispatchEvent(new StorageEvent("storage", { key: "sidebar_collapsed" }));
    expect(width()).toBe("15rem");
  });
});

describe("strict-policy switch", () => {
  it.each([
    ["?csp=strict", 1],
    ["?a=1&csp=strict", 1],
    ["", 0],
    ["?csp=permissive", 0],
    ["?xcsp=strict", 0],
  ])("with query %j adds %i policy element(s)", (query, count) => {
    window.history.replaceState(null, "", `/${query}`);
    document.head.appendChild(document.createElement("title"));
    run(strictPolicySwitchScript());
    const metas = document.head.querySelectorAll('meta[http-equiv="Content-Security-Policy"]');
    expect(metas).toHaveLength(count);
    if (count) {
      expect(document.head.firstElementChild).toBe(metas[0]);
      expect(metas[0].getAttribute("content")).toMatch(/^default-src 'self' blob: marrowdesk-app:/);
    }
  });
});

describe("context-menu script", () => {
  const contextMenu = () => {
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    document.body.dispatchEvent(event);
    return event.defaultPrevented;
  };
  const devtoolsKey = () => {
    const event = new KeyboardEvent("keydown", { key: "I", ctrlKey: true, shiftKey: true, bubbles: true, cancelable: true });
    document.body.dispatchEvent(event);
    return event.defaultPrevented;
  };

  it("leaves a plain browser alone and suppresses the menu and the shortcuts in the desktop window", async () => {
    const { contextMenuScript } = await import("@/lib/route-shell/context-menu-script");
    run(contextMenuScript);
    expect([contextMenu(), devtoolsKey()]).toEqual([false, false]);
    window.__MARROWDESK__ = { invoke: async () => null, listen: async () => () => {} };
    run(contextMenuScript);
    expect([contextMenu(), devtoolsKey()]).toEqual([true, true]);
    delete window.__MARROWDESK__;
  });
});
