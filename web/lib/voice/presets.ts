// The voice settings, their stored keys and the presets of each reply language.

import { readSetting, writeSetting } from "@/lib/stores/storage";

export interface VoiceSettings {
  model: string;
  outputLanguage: string;
  inputLanguage: string;
  voiceId: string;
}

export const VOICE_SETTING_KEYS: Record<keyof VoiceSettings, string> = {
  model: "voice_model",
  outputLanguage: "output_language",
  inputLanguage: "input_language",
  voiceId: "voice_id",
};

export const DEFAULT_VOICE_SETTINGS: VoiceSettings = {
  model: "eleven_multilingual_v2",
  outputLanguage: "en",
  inputLanguage: "en-US",
  voiceId: "21m00Tcm4TlvDq8ikWAM",
};

export interface LanguagePreset {
  model: string;
  voice: string;
  input: string;
  name: string;
  greeting: string;
}

const preset = (model: string, voice: string, input: string, name: string, greeting: string): LanguagePreset => ({
  model, voice, input, name, greeting,
});

export const LANG_PRESETS: Record<string, LanguagePreset> = {
  en: preset("eleven_flash_v2_5", "21m00Tcm4TlvDq8ikWAM", "en-US", "English", "Hi! How can I help you today?"),
  hi: preset("eleven_multilingual_v2", "C2S5J6WvmHnrQWjUu6Rg", "hi-IN", "Hindi", "नमस्ते! मैं आज आपकी कैसे मदद कर सकता हूं?"),
  es: preset("eleven_multilingual_v2", "ErXwobaYiN019PkySvjV", "es-ES", "Spanish", "¡Hola! ¿Cómo puedo ayudarte hoy?"),
  fr: preset("eleven_multilingual_v2", "CwhRBWXzGAHq8TQ4Fs17", "fr-FR", "French", "Bonjour! Comment puis-je vous aider aujourd'hui?"),
  de: preset("eleven_multilingual_v2", "EXAVITQu4vr4xnSDxMaL", "de-DE", "German", "Hallo! Wie kann ich Ihnen heute helfen?"),
  ja: preset("eleven_multilingual_v2", "MF3mGyEYCl7XYWbV9V6O", "ja-JP", "Japanese", "こんにちは！今日はどのようにお手伝いできますか？"),
  zh: preset("eleven_multilingual_v2", "TxGEqnHWrfWFTfGW9XjX", "zh-CN", "Chinese", "你好！我今天能帮你什么？"),
};

export const presetOf = (code: string) => LANG_PRESETS[code] ?? LANG_PRESETS.en;

// The settings a reply language gives through its preset.
export function settingsFromPreset(code: string): VoiceSettings {
  const p = presetOf(code);
  return { outputLanguage: code, inputLanguage: p.input, model: p.model, voiceId: p.voice };
}

export function loadVoiceSettings(): VoiceSettings {
  const read = (key: keyof VoiceSettings) => readSetting(VOICE_SETTING_KEYS[key]) || DEFAULT_VOICE_SETTINGS[key];
  return { model: read("model"), outputLanguage: read("outputLanguage"), inputLanguage: read("inputLanguage"), voiceId: read("voiceId") };
}

export function saveVoiceSettings(settings: VoiceSettings, keys: (keyof VoiceSettings)[] = ["model", "outputLanguage", "inputLanguage", "voiceId"]): void {
  for (const key of keys) writeSetting(VOICE_SETTING_KEYS[key], settings[key]);
}
