import { stopAudio } from "./speaker";
import { setVoice, voice } from "./voice-store";

// Speech input through the web view's speech recognition, where it has one.

export const SEND_AFTER_QUIET_MS = 800;
export const RESTART_AFTER_MS = 100;
export const MICROPHONE_DENIED_TEXT = "Microphone access denied. Please allow microphone access in your browser/system settings.";
export const RECOGNITION_NETWORK_TEXT = "Network error during speech recognition. Please check your internet connection.";

interface RecognitionResult { isFinal: boolean; 0: { transcript: string } }
interface RecognitionEvent { resultIndex?: number; results: ArrayLike<RecognitionResult> }
export interface Recognition {
  lang: string;
  continuous: boolean;
  interimResults: boolean;
  onresult: ((event: RecognitionEvent) => void) | null;
  onerror: ((event: { error: string }) => void) | null;
  onend: (() => void) | null;
  start(): void;
  stop(): void;
}
type RecognitionConstructor = new () => Recognition;

export function recognitionConstructor(): RecognitionConstructor | null {
  if (typeof window === "undefined") return null;
  const w = window as unknown as { SpeechRecognition?: RecognitionConstructor; webkitSpeechRecognition?: RecognitionConstructor };
  return w.SpeechRecognition ?? w.webkitSpeechRecognition ?? null;
}

let recognition: Recognition | null = null;
let sendTimer: ReturnType<typeof setTimeout> | null = null;
let restartTimer: ReturnType<typeof setTimeout> | null = null;
let send: (text: string) => void = () => {};
// Finals of earlier recognition runs of the same utterance (recognition restarts after each one).
let pendingFinal = "";

const clearTimers = () => {
  if (sendTimer) clearTimeout(sendTimer);
  if (restartTimer) clearTimeout(restartTimer);
  sendTimer = restartTimer = null;
};

export function stopListening(): void {
  clearTimers();
  const r = recognition;
  recognition = null;
  if (r) {
    r.onend = null;
    r.onresult = null;
    r.onerror = null;
    try {
      r.stop();
    } catch {
      // already stopped
    }
  }
}

// Sends the recognised text as the user's message.
export function sendTranscript(): void {
  const text = voice().transcript.trim();
  stopListening();
  setVoice({ transcript: "", llmState: "thinking" });
  if (text) send(text);
}

function onResult(event: RecognitionEvent): void {
  let finals = "";
  let interim = "";
  for (let i = 0; i < event.results.length; i += 1) {
    const result = event.results[i];
    if (result.isFinal) finals += result[0].transcript;
    else interim += result[0].transcript;
  }
  const text = finals || interim;
  if (!text) return;
  if (voice().llmState === "speaking") {
    console.log("🛑 User interrupted TTS");
    stopAudio();
    setVoice({ spokenText: "", llmState: "listening" });
  }
  if (!finals) {
    setVoice({ transcript: `${pendingFinal}${text}`.trim() });
    return;
  }
  // Final texts of one utterance add up until the speaker is quiet for a while.
  setVoice({ transcript: `${pendingFinal}${finals}`.trim() });
  if (sendTimer) clearTimeout(sendTimer);
  sendTimer = setTimeout(() => {
    sendTimer = null;
    if (voice().llmState === "listening" && voice().transcript.trim()) sendTranscript();
  }, SEND_AFTER_QUIET_MS);
}

function onError(error: string): void {
  if (error === "not-allowed") {
    setVoice({ speechInputUnavailable: true });
    window.alert(MICROPHONE_DENIED_TEXT);
  } else if (error === "service-not-allowed") {
    setVoice({ speechInputUnavailable: true });
  } else if (error === "network") {
    window.alert(RECOGNITION_NETWORK_TEXT);
  }
}

function run(): void {
  const Ctor = recognitionConstructor();
  if (!Ctor) {
    console.log("Speech Recognition not supported");
    return;
  }
  const r = new Ctor();
  r.lang = voice().settings.inputLanguage;
  r.continuous = false;
  r.interimResults = true;
  r.onresult = (event) => onResult(event);
  r.onerror = (event) => onError(event.error);
  r.onend = () => {
    if (recognition !== r) return;
    recognition = null;
    pendingFinal = voice().transcript ? `${voice().transcript} ` : "";
    if (voice().llmState !== "listening") return;
    restartTimer = setTimeout(() => {
      restartTimer = null;
      if (voice().llmState === "listening" && !recognition) run();
    }, RESTART_AFTER_MS);
  };
  recognition = r;
  r.start();
}

// Starts listening unless it already does or a reply is being made or spoken.
export function startListening(onSend: (text: string) => void): void {
  send = onSend;
  const state = voice().llmState;
  if (recognition || state === "speaking" || state === "thinking" || voice().speechInputUnavailable) return;
  pendingFinal = "";
  run();
}

export const isListening = () => recognition !== null;
