export { toSpeechText, CODE_SPOKEN, MORE_DETAILS } from "./speech-text";
export { LANG_PRESETS, presetOf, VOICE_SETTING_KEYS, DEFAULT_VOICE_SETTINGS, loadVoiceSettings, saveVoiceSettings } from "./presets";
export type { VoiceSettings, LanguagePreset } from "./presets";
export { requestSpeech, speechPath, ttsKey, TTS_KEY_HEADER } from "./provider";
export * from "./voice-options";
export { useVoiceStore, setVoice } from "./voice-store";
export type { LlmState, VoiceDisplayMode, VoiceStore } from "./voice-store";
export { playTextToSpeech, stopAudio } from "./speaker";
export { startListening, stopListening, sendTranscript, SEND_AFTER_QUIET_MS } from "./listener";
export {
  startVoice, endVoiceMode, toggleDisplayMode, speakNewestReply, browserAddress, loadStoredVoiceSettings, applyOutputLanguage,
} from "./voice-mode";
