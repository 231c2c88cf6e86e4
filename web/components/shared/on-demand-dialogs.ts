"use client";
import dynamic from "next/dynamic";
import { onDemandDialog } from "./on-demand";

// The large dialogs of the start screen and the sidebar, fetched when first opened.

export const AddServerDialog = onDemandDialog(() => import("@/components/add-server/add-server-dialog").then((m) => m.AddServerDialog));

export const GenerateMcpAppDialog = onDemandDialog(
  () => import("@/components/generate/generate-app-dialog").then((m) => m.GenerateMcpAppDialog),
);

// Mounted only while signing in.
export const TinselgateOnboarding = dynamic(
  () => import("@/components/cloud/tinselgate-onboarding").then((m) => m.TinselgateOnboarding),
  { ssr: false },
);
