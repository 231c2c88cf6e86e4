"use client";
import {
  Activity, Bot, ChevronLeft, ChevronRight, FileText, FlaskConical, KeyRound, LayoutGrid, LifeBuoy, ListChecks,
  MessageSquare, Moon, Plus, ScrollText, Settings, Sparkles, Sun, Wrench, type LucideIcon,
} from "lucide-react";
import Link from "next/link";
import { usePathname, useRouter, useSearchParams } from "next/navigation";
import { useCallback, useEffect, useState } from "react";
import { SIGN_IN_REQUIRED_TITLE, authenticationPageFor } from "@/components/auth/sign-in-required";
import { ProjectSwitcher } from "@/components/project-switcher";
import { useTheme } from "@/components/theme";
import { IconButton, Tooltip, classNames } from "@/components/ui";
import { fetchOrganizations } from "@/lib/account";
import { trackPageView } from "@/lib/analytics";
import { serviceSettings } from "@/lib/config/services";
import { asksForSignIn } from "@/lib/oauth/challenge";
import {
  APP_GROUP_ITEMS, NAVIGATION_SECTIONS, SETTINGS_ITEM, isAppGroupActive, isNavigationItemActive, type NavigationItem,
} from "@/lib/shell-logic/sidebar-navigation";
import { useProjectTabStore, useStudioStore } from "@/lib/stores";
import { AccountPlace } from "./account-place";
import { SupportDialog } from "./support-dialog";

export const SIDEBAR_COLLAPSED_KEY = "sidebar_collapsed";
export const SIDEBAR_TOGGLE_EVENT = "sidebar-toggle";
const WIDTH = { collapsed: "4.5rem", expanded: "15rem" };

const ICONS: Record<string, LucideIcon> = {
  "/tools": Wrench, "/resources": FileText, "/prompts": MessageSquare, "/tasks": ListChecks,
  "/chat": Bot, "/skills": Sparkles, "/test-cases": FlaskConical, "/health": Activity, "/logs": ScrollText,
  "/auth": KeyRound, "/settings": Settings,
};

function setWidth(collapsed: boolean): void {
  document.documentElement.style.setProperty("--sidebar-width", collapsed ? WIDTH.collapsed : WIDTH.expanded);
}

function readCollapsed(): boolean {
  try {
    return localStorage.getItem(SIDEBAR_COLLAPSED_KEY) === "true";
  } catch {
    return false;
  }
}

type Status = "connected" | "connecting" | "disconnected";
const STATUS_TEXT: Record<Status, string> = { connected: "Connected", connecting: "Connecting…", disconnected: "Disconnected" };

// The fixed left column of the workspace.
export function Sidebar() {
  const [mounted, setMounted] = useState(false);
  const [collapsed, setCollapsed] = useState(false);
  const [appOpen, setAppOpen] = useState(true);
  const [supportOpen, setSupportOpen] = useState(false);
  const [switcherRequest, setSwitcherRequest] = useState(false);
  const pathname = usePathname() || "/";
  const search = useSearchParams()?.toString() ?? "";
  const router = useRouter();
  const { theme, toggleTheme } = useTheme();
  const activeTab = useProjectTabStore((s) => s.tabs.find((t) => t.id === s.activeTabId) ?? null);
  const cloudToken = useStudioStore((s) => s.tinselGateToken);
  const organizations = useStudioStore((s) => s.organizations);
  const status: Status = activeTab?.isConnected ? "connected" : activeTab?.isConnecting ? "connecting" : "disconnected";
  // A server that asks for a sign-in says so where the status is read.
  const signInAsked = asksForSignIn(activeTab);

  useEffect(() => {
    document.documentElement.classList.add("antialiased");
    setWidth(false);
    const stored = readCollapsed();
    setCollapsed(stored);
    setWidth(stored);
    setMounted(true);
  }, []);

  const changeCollapsed = useCallback((next: boolean) => {
    setCollapsed(next);
    try {
      localStorage.setItem(SIDEBAR_COLLAPSED_KEY, next ? "true" : "false");
    } catch {
      // the choice lasts for this page only
    }
    window.dispatchEvent(new Event(SIDEBAR_TOGGLE_EVENT));
    setWidth(next);
  }, []);

  useEffect(() => {
    const { connection, setConnection } = useStudioStore.getState();
    setConnection({ ...connection, connected: status === "connected", status });
  }, [status]);

  useEffect(() => {
    if (!cloudToken || organizations.length > 0) return;
    void fetchOrganizations();
  }, [cloudToken, organizations.length]);

  useEffect(() => {
    trackPageView(pathname || "/");
  }, [pathname]);

  const navigate = (path: string) => {
    trackPageView(path);
    router.push(path);
  };

  if (!mounted) return null;
  const { supportEmail, footerText } = serviceSettings();
  const appActive = isAppGroupActive(pathname);

  return (
    <aside
      data-testid="sidebar"
      data-collapsed={collapsed}
      className="fixed inset-y-0 left-0 z-30 flex flex-col border-r border-foreground/10 bg-background"
      style={{ width: collapsed ? WIDTH.collapsed : WIDTH.expanded }}
    >
      <div className={classNames("flex items-center gap-2 px-3 py-3", collapsed && "justify-center")}>
        <Link href="/" className="flex items-center gap-2" onClick={() => trackPageView("/")}>
          {/* eslint-disable-next-line @next/next/no-img-element */}
          <img src="/assets/in-app.png" alt="Marrowdesk" className="h-8 w-8" />
          {!collapsed && <span className="text-sm font-semibold">Studio</span>}
        </Link>
        {!collapsed && <IconButton icon={ChevronLeft} label="Collapse Sidebar" size="sm" className="ml-auto" onClick={() => changeCollapsed(true)} />}
      </div>
      {collapsed && (
        <IconButton
          icon={ChevronRight}
          label="Expand Sidebar"
          size="sm"
          className="absolute -right-4 top-4 rounded-full border border-foreground/10 bg-background"
          onClick={() => changeCollapsed(false)}
        />
      )}
      <div className={classNames("flex flex-col gap-2 px-3 pb-3", collapsed && "items-center")}>
        <ProjectSwitcher collapsed={collapsed} openRequested={switcherRequest} onOpenHandled={() => setSwitcherRequest(false)} />
        {collapsed ? (
          <IconButton icon={Plus} label="Add / Manage Projects" size="sm" onClick={() => setSwitcherRequest(true)} />
        ) : (
          <div className="flex flex-col gap-1 rounded-md bg-foreground/5 p-2 text-xs">
            <div className="flex justify-between">
              <span className="text-muted">Status</span>
              {signInAsked && activeTab ? (
                <button type="button" data-testid="sidebar-status" title="Sign in on the Authentication page" onClick={() => router.push(authenticationPageFor(activeTab.id))}
                  className="font-medium text-amber-600 underline-offset-2 hover:underline dark:text-amber-400">
                  {SIGN_IN_REQUIRED_TITLE}
                </button>
              ) : (
                <span data-testid="sidebar-status">{STATUS_TEXT[status]}</span>
              )}
            </div>
            <div className="flex justify-between">
              <span className="text-muted">Transport</span>
              <span data-testid="sidebar-transport">{activeTab?.project.connectionType === "http" ? "HTTP" : "STDIO"}</span>
            </div>
            <button type="button" onClick={() => setSwitcherRequest(true)} className="mt-1 flex items-center justify-center gap-1 rounded border border-foreground/10 py-1 hover:bg-foreground/10">
              <Plus aria-hidden className="h-3 w-3" /> Add / Manage Projects
            </button>
          </div>
        )}
      </div>
      <nav className="flex min-h-0 flex-1 flex-col gap-1 overflow-y-auto overflow-x-hidden px-3" aria-label="Pages">
        <NavButton
          label="App"
          icon={LayoutGrid}
          collapsed={collapsed}
          active={appActive}
          onClick={() => {
            if (collapsed) {
              changeCollapsed(false);
              return;
            }
            navigate("/");
            setAppOpen(!appOpen);
          }}
        />
        {(appOpen || collapsed) && (
          <div className={classNames("flex flex-col gap-1", !collapsed && "pl-4")}>
            {APP_GROUP_ITEMS.map((item) => (
              <NavItem key={item.path} item={item} collapsed={collapsed} active={isNavigationItemActive(item.path, pathname, search)} onNavigate={navigate} />
            ))}
          </div>
        )}
        {NAVIGATION_SECTIONS.map((section) => (
          <div key={section.label} className="mt-3 flex flex-col gap-1">
            {!collapsed && <p className="px-2 text-[10px] font-semibold tracking-wider text-muted">{section.label}</p>}
            {section.items.map((item) => (
              <NavItem key={item.path} item={item} collapsed={collapsed} active={isNavigationItemActive(item.path, pathname, search)} onNavigate={navigate} />
            ))}
          </div>
        ))}
        <div className="mt-3 flex flex-col gap-1">
          {!collapsed && <p className="px-2 text-[10px] font-semibold tracking-wider text-muted">GENERAL</p>}
          {supportEmail && <NavButton label="Support" icon={LifeBuoy} collapsed={collapsed} onClick={() => setSupportOpen(true)} />}
          <NavItem item={SETTINGS_ITEM} collapsed={collapsed} active={isNavigationItemActive(SETTINGS_ITEM.path, pathname, search)} onNavigate={navigate} />
          <NavButton
            label={theme === "dark" ? "Light theme" : "Dark theme"}
            tooltip={theme === "dark" ? "Switch to light theme" : "Switch to dark theme"}
            icon={theme === "dark" ? Sun : Moon}
            collapsed={collapsed}
            onClick={toggleTheme}
          />
        </div>
      </nav>
      <div data-testid="sidebar-account" className="flex flex-col gap-2 border-t border-foreground/10 p-3">
        <AccountPlace collapsed={collapsed} />
        {!collapsed && footerText && <p className="text-center text-[10px] text-muted">{footerText}</p>}
      </div>
      {supportEmail && <SupportDialog open={supportOpen} onClose={() => setSupportOpen(false)} email={supportEmail} />}
    </aside>
  );
}

function NavButton({ label, icon: Icon, collapsed, active = false, tooltip, onClick }: {
  label: string;
  icon: LucideIcon;
  collapsed: boolean;
  active?: boolean;
  tooltip?: string;
  onClick: () => void;
}) {
  return (
    <Tooltip text={collapsed ? label : tooltip} side="right" className="flex w-full">
      <button
        type="button"
        aria-label={collapsed ? label : undefined}
        onClick={onClick}
        className={classNames(
          "flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-sm hover:bg-foreground/5",
          collapsed && "justify-center",
          active && "bg-accent/15 text-accent",
        )}
      >
        <Icon aria-hidden className="h-4 w-4 shrink-0" />
        {!collapsed && <span className="flex-1 text-left">{label}</span>}
      </button>
    </Tooltip>
  );
}

function NavItem({ item, collapsed, active, onNavigate }: { item: NavigationItem; collapsed: boolean; active: boolean; onNavigate: (path: string) => void }) {
  const Icon = ICONS[item.path] ?? LayoutGrid;
  return (
    <Tooltip text={collapsed ? item.label : null} side="right" className="flex w-full">
      <button
        type="button"
        aria-label={collapsed ? item.label : undefined}
        aria-current={active ? "page" : undefined}
        onClick={() => onNavigate(item.path)}
        className={classNames(
          "flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-sm hover:bg-foreground/5",
          collapsed && "justify-center",
          active && "bg-accent/15 text-accent",
        )}
      >
        <Icon aria-hidden className="h-4 w-4 shrink-0" />
        {!collapsed && <span className="flex-1 text-left">{item.label}</span>}
        {!collapsed && active && <span aria-hidden className="h-1.5 w-1.5 rounded-full bg-accent" />}
      </button>
    </Tooltip>
  );
}
