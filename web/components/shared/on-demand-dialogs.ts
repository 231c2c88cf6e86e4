"use client";
import { onDemandDialog } from "./on-demand";

// The large dialogs of the start screen and the sidebar, left out of the first script.

export const AddServerDialog = onDemandDialog(() => import("@/components/add-server/add-server-dialog").then((m) => m.AddServerDialog));

export const GenerateMcpAppDialog = onDemandDialog(
  () => import("@/components/generate/generate-app-dialog").then((m) => m.GenerateMcpAppDialog),
);
