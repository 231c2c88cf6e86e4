"use client";
import { Lock, ShieldCheck } from "lucide-react";
import { useSearchParams } from "next/navigation";
import { Suspense, useEffect, useState } from "react";
import { PAGE_NAMES, usePageView } from "@/lib/analytics";
import { useIsDesktopShell, useOAuthRedirectUri } from "@/lib/bridge";
import { useProjectTabStore, type ProjectTab } from "@/lib/stores";
import { oauthTabOf } from "./oauth-tabs";
import { ProjectAuthCard } from "./project-auth-card";
import { AUTH_TAB_QUERY } from "./sign-in-required";

// Every open tab, connected or not: one that failed for want of a token or key is given it here.
export function authProjects(tabs: ProjectTab[]): ProjectTab[] {
  return tabs;
}

function usePagePort(): string {
  const [port, setPort] = useState("");
  useEffect(() => setPort(window.location.port || "3000"), []);
  return port;
}

function InfoPanels({ redirectUri, desktop }: { redirectUri: string; desktop: boolean }) {
  return (
    <div className="grid gap-4 md:grid-cols-2">
      <section className="rounded-lg border border-foreground/10 p-4">
        <h2 className="mb-1 flex items-center gap-2 text-sm font-semibold"><ShieldCheck aria-hidden className="h-4 w-4" />OAuth 2.1 Ready</h2>
        <p className="text-xs text-muted">
          Studio fully supports PKCE-hardened OAuth 2.1 flows. Configure your client redirect URI in your IDP settings:
        </p>
        <p className="mt-2 font-mono text-xs">
          <span data-testid="redirect-uri">{redirectUri}</span>
          {desktop ? " (desktop app)" : " (web)"}
        </p>
      </section>
      <section className="rounded-lg border border-foreground/10 p-4">
        <h2 className="mb-1 flex items-center gap-2 text-sm font-semibold"><Lock aria-hidden className="h-4 w-4" />Secure Storage</h2>
        <p className="text-xs text-muted">
          Credentials are encrypted and stored locally. Tokens are injected directly into MCP transport headers during session
          initialization. No keys ever touch our servers.
        </p>
      </section>
    </div>
  );
}

// One card per listed tab; the card of the tab the address names ("?tab=") starts open, in view.
function ProjectCards({ listed, redirectUri }: { listed: ProjectTab[]; redirectUri: string }) {
  const requested = useSearchParams()?.get(AUTH_TAB_QUERY) ?? null;
  return (
    <ul className="flex flex-col gap-3">
      {listed.map((tab) => (
        <ProjectAuthCard key={tab.id} tab={oauthTabOf(tab)} redirectUri={redirectUri} requested={tab.id === requested} />
      ))}
    </ul>
  );
}

// The "/auth" page: per-project bearer tokens, API keys and OAuth 2.1 clients.
export function AuthenticationScreen() {
  const tabs = useProjectTabStore((s) => s.tabs);
  const desktop = useIsDesktopShell();
  const redirectUri = useOAuthRedirectUri();
  const port = usePagePort();
  usePageView(PAGE_NAMES.AUTH);
  const listed = authProjects(tabs);
  return (
    <main className="flex flex-col gap-6 p-8">
      <header className="flex flex-wrap items-start justify-between gap-4">
        <div>
          <h1 className="text-2xl font-semibold">Authentication</h1>
          <p className="text-sm text-muted">Manage per-project security credentials, JWT tokens, and OAuth 2.1 identity providers.</p>
        </div>
        <div className="flex items-center gap-4 text-xs">
          <span>
            <span className="text-muted">Studio Port </span>
            <span className="font-mono" data-testid="studio-port">{port}</span>
          </span>
          <span className="flex items-center gap-1 text-emerald-600 dark:text-emerald-400"><Lock aria-hidden className="h-3.5 w-3.5" />System Secure</span>
        </div>
      </header>
      {listed.length === 0 ? (
        <section className="rounded-lg border border-dashed border-foreground/15 p-8 text-center">
          <h2 className="text-sm font-semibold">No Active Projects</h2>
          <p className="text-xs text-muted">Connect to a QuellWork project to configure its unique authentication gateway and secure endpoints.</p>
        </section>
      ) : (
        <section className="flex flex-col gap-3">
          <h2 className="text-xs font-semibold tracking-wide text-muted">{listed.length} PROJECTS FOUND</h2>
          <Suspense fallback={null}>
            <ProjectCards listed={listed} redirectUri={redirectUri} />
          </Suspense>
        </section>
      )}
      <InfoPanels redirectUri={redirectUri} desktop={desktop} />
    </main>
  );
}
