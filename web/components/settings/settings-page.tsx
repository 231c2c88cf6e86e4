"use client";
import { PAGE_NAMES, usePageView } from "@/lib/analytics";
import { ConnectivitySection } from "./connectivity-section";
import { DataSection } from "./data-section";
import { GeneralSection } from "./general-section";
import { ModelSection } from "./model-section";
import { RuntimeSection } from "./runtime-section";
import { SupportLinks } from "./support-links";
import { VoiceSection } from "./voice-section";

export function SettingsPage() {
  usePageView(PAGE_NAMES.SETTINGS);
  return (
    <div className="mx-auto flex max-w-6xl gap-6 p-6">
      <div className="flex min-w-0 max-w-3xl flex-1 flex-col gap-4">
        <h1 className="text-lg font-semibold tracking-wide">SETTINGS</h1>
        <GeneralSection />
        <RuntimeSection />
        <DataSection />
        <VoiceSection />
        <ModelSection />
        <ConnectivitySection />
      </div>
      <SupportLinks />
    </div>
  );
}
