import { create } from "zustand";
import { DEFAULT_VOICE_SETTINGS, type VoiceSettings } from "./presets";

// What voice mode shows: its state, the overlay, the recognised and the spoken text.

export type LlmState = "idle" | "listening" | "thinking" | "speaking";
export type VoiceDisplayMode = "voice-only" | "voice-chat";

export interface VoiceStore {
  llmState: LlmState;
  overlayOpen: boolean;
  displayMode: VoiceDisplayMode;
  transcript: string;
  spokenText: string;
  greetingSpoken: boolean;
  speechInputUnavailable: boolean;
  settings: VoiceSettings;
  unavailableDialogOpen: boolean;
  settingsDialogOpen: boolean;
}

export const useVoiceStore = create<VoiceStore>(() => ({
  llmState: "idle",
  overlayOpen: false,
  displayMode: "voice-only",
  transcript: "",
  spokenText: "",
  greetingSpoken: false,
  speechInputUnavailable: false,
  settings: DEFAULT_VOICE_SETTINGS,
  unavailableDialogOpen: false,
  settingsDialogOpen: false,
}));

export const voice = () => useVoiceStore.getState();
export const setVoice = (fields: Partial<VoiceStore>) => useVoiceStore.setState(fields);
