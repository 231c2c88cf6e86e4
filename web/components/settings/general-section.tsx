"use client";
import { Moon, Sun } from "lucide-react";
import { useEffect, useState } from "react";
import { useTheme } from "@/components/theme";
import { Badge, Button, Dialog, Switch } from "@/components/ui";
import { isDesktopShell } from "@/lib/bridge/shell";
import { keepTabsForReload, useProjectTabStore } from "@/lib/stores";
import { readCspMode, switchCspMode, type CspMode } from "./csp-mode";
import { Row, Section } from "./section";

function StrictPolicySwitch() {
  const [mode, setMode] = useState<CspMode>("permissive");
  const [loading, setLoading] = useState(true);
  useEffect(() => {
    let live = true;
    void readCspMode().then((read) => {
      if (!live) return;
      setMode(read);
      setLoading(false);
    });
    return () => {
      live = false;
    };
  }, []);
  const openTabs = useProjectTabStore((s) => s.tabs.length);
  const [asking, setAsking] = useState(false);
  // The open tabs are kept across the reload, which closes them, and open again after it.
  const reload = () => void switchCspMode(mode !== "strict", (url) => {
    const { tabs, activeTabId } = useProjectTabStore.getState();
    void keepTabsForReload(tabs, activeTabId).catch(() => {}).finally(() => window.location.assign(url));
  });
  const flip = () => (openTabs > 0 ? setAsking(true) : reload());
  return (
    <Row title="Strict Content Security Policy" hint="Reduces risk of XSS; applies after refresh">
      {loading ? (
        <span className="text-xs text-muted">Loading…</span>
      ) : (
        <Switch checked={mode === "strict"} label="Strict Content Security Policy" onChange={flip} />
      )}
      <Dialog open={asking} onClose={() => setAsking(false)} title="Reload the studio?" size="sm"
        footer={(
          <>
            <Button onClick={() => setAsking(false)}>Cancel</Button>
            <Button variant="primary" onClick={() => {
              setAsking(false);
              reload();
            }}>Reload</Button>
          </>
        )}>
        <p className="text-sm">{reloadNotice(openTabs)}</p>
      </Dialog>
    </Row>
  );
}

export function reloadNotice(openTabs: number): string {
  const projects = openTabs === 1 ? "The open project is" : `The ${openTabs} open projects are`;
  return `The policy applies after the studio reloads. ${projects} closed by the reload and opened again after it, with their connections made anew.`;
}

export function GeneralSection() {
  const { theme, setTheme } = useTheme();
  const [inShell, setInShell] = useState(false);
  useEffect(() => setInShell(isDesktopShell()), []);
  return (
    <Section title="General Settings" subtitle="Application information and configuration">
      <div className="flex items-center gap-2">
        <span className="font-semibold">Marrowdesk</span>
        <Badge>v1.0.0</Badge>
        <Badge>Desktop App</Badge>
      </div>
      <p className="my-2 text-xs text-muted">
        Marrowdesk is an AI-powered development environment for Model Context Protocol (MCP) servers. It runs as a
        native desktop build on macOS, Windows and Linux.
      </p>
      <Row title="Appearance" hint="Colour theme">
        <div className="flex gap-2">
          <Button size="sm" icon={Sun} variant={theme === "light" ? "primary" : "secondary"} onClick={() => setTheme("light")}> Light</Button>
          <Button size="sm" icon={Moon} variant={theme === "dark" ? "primary" : "secondary"} onClick={() => setTheme("dark")}> Dark</Button>
        </div>
      </Row>
      {inShell && <StrictPolicySwitch />}
    </Section>
  );
}
