"use client";
import { GenerateMcpAppDialog } from "@/components/shared/on-demand-dialogs";
import type { ProjectRecord } from "@/lib/stores";

// Places of the start screen that other parts of the interface fill: the cloud account controls
// of the top bar, the update notice and the "Generate MCP App" dialog.

export { AccountControls } from "./account-controls";

export { UpdateBannerPlace } from "./update-banner-place";

export function GenerateAppDialog(props: { open: boolean; onClose: () => void; onProjectCreated: (record: ProjectRecord) => void }) {
  return <GenerateMcpAppDialog {...props} />;
}
