import { isOpenableUrl } from "@/lib/bridge/open-in-browser";
import { isDesktopShell } from "@/lib/bridge/shell";
import type { ChatMessage } from "@/lib/gateway";
import { useChatScreenStore } from "@/lib/chat/screen-store";
import { stopListening } from "./listener";
import { loadVoiceSettings, presetOf, saveVoiceSettings, settingsFromPreset } from "./presets";
import { ttsKey } from "./provider";
import { playTextToSpeech, stopAudio } from "./speaker";
import { toSpeechText } from "./speech-text";
import { setVoice, voice } from "./voice-store";

// Turning voice mode on and off, the greeting, and the replies it speaks.

const setVoiceMode = (on: boolean) => useChatScreenStore.getState().setVoiceMode(on);

export function loadStoredVoiceSettings(): void {
  const settings = loadVoiceSettings();
  setVoice({ settings });
  useChatScreenStore.getState().setOutputLanguage(settings.outputLanguage);
}

// Sets the reply language and, from its preset, the other three; stores only the keys given.
export function applyOutputLanguage(code: string, store: "all" | "language"): void {
  const settings = settingsFromPreset(code);
  setVoice({ settings });
  useChatScreenStore.getState().setOutputLanguage(code);
  saveVoiceSettings(settings, store === "all" ? undefined : ["outputLanguage"]);
}

function openOverlay(): void {
  setVoice({ overlayOpen: true, displayMode: "voice-only" });
  setVoiceMode(true);
  if (!voice().greetingSpoken) {
    const greeting = presetOf(voice().settings.outputLanguage).greeting;
    setVoice({ greetingSpoken: true, spokenText: greeting });
    void playTextToSpeech(greeting);
  } else {
    setVoice({ llmState: "listening" });
  }
}

// The welcome view's orb applies the reply language's preset first; the input bar's button does not.
// Inside the desktop shell both only explain that speech input needs a browser.
export function startVoice(from: "orb" | "button"): void {
  if (isDesktopShell()) {
    setVoice({ unavailableDialogOpen: true });
    return;
  }
  if (from === "orb") {
    const { outputLanguage } = voice().settings;
    setVoice({ settings: settingsFromPreset(outputLanguage) });
  }
  openOverlay();
}

export function endVoiceMode(): void {
  stopListening();
  stopAudio();
  setVoice({ overlayOpen: false, spokenText: "", transcript: "", llmState: "idle", greetingSpoken: false });
  setVoiceMode(false);
}

// "voice-chat" closes the overlay and keeps voice mode on; "voice-only" opens it again.
export function toggleDisplayMode(): void {
  if (voice().displayMode === "voice-only") setVoice({ displayMode: "voice-chat", overlayOpen: false });
  else setVoice({ displayMode: "voice-only", overlayOpen: true });
}

// Speaks the newest message when it is an assistant reply with text.
export function speakNewestReply(messages: ChatMessage[]): void {
  const active = useChatScreenStore.getState().voiceModeEnabled || voice().overlayOpen;
  const newest = messages[messages.length - 1];
  if (!active || !ttsKey() || newest?.role !== "assistant" || !newest.content?.trim()) return;
  stopAudio();
  const spoken = toSpeechText(newest.content);
  setVoice({ spokenText: spoken });
  void playTextToSpeech(spoken);
}

// The page address can be handed to a system browser only when it is a web address.
export function browserAddress(): string | null {
  if (typeof window === "undefined") return null;
  const { href } = window.location;
  return isOpenableUrl(href) ? href : null;
}
