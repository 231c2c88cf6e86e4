import { renderToString } from "react-dom/server";
import { render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { useIsDesktopShell, useOAuthRedirectUri } from "@/lib/bridge";

function Probe() {
  const desktop = useIsDesktopShell();
  const redirect = useOAuthRedirectUri();
  return <p>{`${desktop}|${redirect}`}</p>;
}

afterEach(() => {
  delete window.__MARROWDESK__;
});

describe("view-side bridge hooks", () => {
  it("say nothing on the first render", () => {
    window.__MARROWDESK__ = { invoke: async () => null, listen: async () => () => {} };
    expect(renderToString(<Probe />)).toContain("false|");
  });

  it("give the page's callback address in a browser", () => {
    render(<Probe />);
    expect(screen.getByText(`false|${window.location.origin}/auth/callback`)).toBeTruthy();
  });

  it("give the deep link inside the desktop window", () => {
    window.__MARROWDESK__ = { invoke: async () => null, listen: async () => () => {} };
    render(<Probe />);
    expect(screen.getByText("true|marrowdesk://oauth/callback")).toBeTruthy();
  });
});
