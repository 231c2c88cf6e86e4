import { requestSpeech, ttsKey } from "./provider";
import { setVoice, voice } from "./voice-store";

// Spoken replies: one audio at a time; a new reply, an interruption or the end of voice mode stops it.

let current: HTMLAudioElement | null = null;
let currentUrl: string | null = null;

export function stopAudio(): void {
  const audio = current;
  current = null;
  if (audio) {
    audio.onended = null;
    audio.onerror = null;
    audio.pause();
  }
  if (currentUrl) URL.revokeObjectURL(currentUrl);
  currentUrl = null;
}

export async function playTextToSpeech(text: string): Promise<void> {
  const key = ttsKey();
  if (!key) return;
  stopAudio();
  setVoice({ llmState: "speaking" });
  const { voiceId, model } = voice().settings;
  try {
    const blob = await requestSpeech(key, voiceId, model, text);
    if (voice().llmState !== "speaking") return;
    const url = URL.createObjectURL(blob);
    const audio = new Audio(url);
    current = audio;
    currentUrl = url;
    audio.onended = () => {
      if (current !== audio) return;
      stopAudio();
      setVoice({ llmState: "listening" });
    };
    audio.onerror = () => {
      if (current !== audio) return;
      stopAudio();
      setVoice({ llmState: "idle" });
    };
    await audio.play();
  } catch (error) {
    console.error("Text-to-speech failed:", error instanceof Error ? error.message : String(error));
    stopAudio();
    setVoice({ llmState: "idle" });
  }
}
