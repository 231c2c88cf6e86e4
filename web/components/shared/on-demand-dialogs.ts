"use client";
import { createElement } from "react";
import type { TinselgateOnboardingProps } from "@/components/cloud/tinselgate-onboarding";
import { onDemandDialog } from "./on-demand";

// The large dialogs of the start screen and the sidebar, left out of the first script.

export const AddServerDialog = onDemandDialog(() => import("@/components/add-server/add-server-dialog").then((m) => m.AddServerDialog));

export const GenerateMcpAppDialog = onDemandDialog(
  () => import("@/components/generate/generate-app-dialog").then((m) => m.GenerateMcpAppDialog),
);

// The sign-in dialog, mounted while it is open (it opens itself a moment after mounting).
export const SignInDialog = onDemandDialog<TinselgateOnboardingProps & { open: boolean }>(() =>
  import("@/components/cloud/tinselgate-onboarding").then(({ TinselgateOnboarding }) =>
    function SignInDialog({ open, ...props }: TinselgateOnboardingProps & { open: boolean }) {
      return open ? createElement(TinselgateOnboarding, props) : null;
    },
  ),
);
