"use client";
import { ConnectivitySection } from "./connectivity-section";
import { DataSection } from "./data-section";
import { GeneralSection } from "./general-section";
import { ModelSection } from "./model-section";
import { RuntimeSection } from "./runtime-section";
import { VoiceSection } from "./voice-section";

export function SettingsPage() {
  return (
    <div className="mx-auto flex max-w-3xl flex-col gap-4 p-6">
      <h1 className="text-lg font-semibold tracking-wide">SETTINGS</h1>
      <GeneralSection />
      <RuntimeSection />
      <DataSection />
      <VoiceSection />
      <ModelSection />
      <ConnectivitySection />
    </div>
  );
}
