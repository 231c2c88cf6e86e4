import { lastPathSegment } from "@/lib/api/connection-keys";
import { defaultTabName, type ChatTab, type ChatTabStore } from "@/lib/chat";
import type { ProjectTabStore } from "@/lib/stores";

// Which chat tabs show and which is active, following the project tabs.

// "<name> (New)", the name first losing a trailing " (Copy)" or " (New)".
export const newChatName = (name: string) => `${name.replace(/\s*\((Copy|New)\)\s*$/, "").trimEnd()} (New)`;

const newest = (tabs: ChatTab[]) => tabs.reduce<ChatTab | null>((a, t) => (!a || t.createdAt >= a.createdAt ? t : a), null);

export function visibleTabs(tabs: ChatTab[], projects: Pick<ProjectTabStore, "isAllMode" | "getActiveTab">): ChatTab[] {
  if (projects.isAllMode) return tabs;
  const path = projects.getActiveTab()?.project.path;
  return tabs.filter((t) => t.projectPath === null || (path !== undefined && t.projectPath === path));
}

// Makes the active chat tab fit the project tabs: the newest tab of the active project (or, in
// all-projects mode, an all-projects tab), created when there is none.
export function syncActiveChatTab(chats: ChatTabStore, projects: ProjectTabStore, projectChanged: boolean): void {
  const active = chats.getActiveTab();
  const project = projects.getActiveTab();
  const connected = projects.getConnectedTabs().length > 0;
  const pick = (path: string | null) => {
    const found = newest(chats.tabs.filter((t) => t.projectPath === path));
    if (found) chats.setActiveTab(found.id);
    else chats.createTab(path);
  };
  if (projects.isAllMode) {
    if (!active || active.projectPath !== null) pick(null);
    return;
  }
  if (project && (projectChanged || !active)) {
    pick(project.project.path);
    return;
  }
  if (chats.tabs.length === 0 && connected) pick(null);
  else if (!active && chats.tabs.length) chats.setActiveTab(newest(chats.tabs)!.id);
}

export type ConnectionNotice = { title: string; text: string } | null;

export function connectionNotice(tab: ChatTab | null, projects: ProjectTabStore): ConnectionNotice {
  if (!tab) return null;
  const connected = projects.getConnectedTabs();
  if (tab.projectPath !== null) {
    if (connected.some((t) => t.project.path === tab.projectPath)) return null;
    const name = lastPathSegment(tab.projectPath) || "this project";
    return {
      title: "Project not connected",
      text: `The project "${name}" is not connected. Please connect to this project from the sidebar or switch to an "All Projects" chat tab.`,
    };
  }
  if (connected.length === 0) {
    return { title: "No projects connected", text: "Please connect to at least one project from the sidebar to use this chat." };
  }
  const names = connected.map((t) => t.project.name).join(", ");
  return {
    title: "All Projects Mode:",
    text: ` Connected to ${connected.length} project${connected.length === 1 ? "" : "s"} (${names}). Tools and prompts from all projects are available.`,
  };
}

export { defaultTabName };
