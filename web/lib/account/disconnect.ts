import { useProjectTabStore, useStudioStore } from "@/lib/stores";

const TAG = "[Tinselgate Profile]";

export interface ProjectDisconnector {
  disconnectProject(key: string): Promise<void>;
}

// Signing out of the cloud closes every open project, in tab order, even when one fails to close.
export async function disconnectFromCloud(projects: ProjectDisconnector): Promise<void> {
  for (const tab of [...useProjectTabStore.getState().tabs]) {
    try {
      await projects.disconnectProject(tab.project.path);
      console.log(`${TAG} Disconnected project:`, tab.project.name);
    } catch (error) {
      console.warn(`${TAG} Failed to disconnect project:`, tab.project.name, error instanceof Error ? error.message : String(error));
    }
    useProjectTabStore.getState().removeTab(tab.id);
  }
  useStudioStore.getState().clearTinselgateAuth();
}
