import { providerGet } from "./provider";

// The choices of the voice settings dialog: the provider's models and voices, else fixed ones.

export interface VoiceOption {
  id: string;
  name: string;
  accent?: string;
  kind: "user" | "shared" | "default";
}

export interface ModelOption {
  id: string;
  name: string;
  languages: { id: string; name: string }[];
}

export const FALLBACK_TTS_MODELS: ModelOption[] = [
  { id: "eleven_multilingual_v2", name: "Multilingual v2", languages: [] },
  { id: "eleven_flash_v2_5", name: "Flash v2.5", languages: [] },
  { id: "eleven_turbo_v2_5", name: "Turbo v2.5", languages: [] },
];

export const FALLBACK_OUTPUT_LANGUAGES = [
  { id: "en", name: "English" }, { id: "hi", name: "Hindi" }, { id: "es", name: "Spanish" },
  { id: "fr", name: "French" }, { id: "de", name: "German" }, { id: "ja", name: "Japanese" },
  { id: "ko", name: "Korean" }, { id: "zh", name: "Chinese" }, { id: "pt", name: "Portuguese" },
  { id: "it", name: "Italian" },
];

export const FALLBACK_VOICES: VoiceOption[] = [
  { id: "21m00Tcm4TlvDq8ikWAM", name: "Rachel", accent: "English", kind: "default" },
  { id: "EXAVITQu4vr4xnSDxMaL", name: "Bella", accent: "English", kind: "default" },
];

export const INPUT_LANGUAGES = [
  { id: "en-US", name: "English (US)" }, { id: "en-GB", name: "English (UK)" }, { id: "hi-IN", name: "Hindi" },
  { id: "es-ES", name: "Spanish" }, { id: "fr-FR", name: "French" }, { id: "de-DE", name: "German" },
  { id: "ja-JP", name: "Japanese" }, { id: "ko-KR", name: "Korean" }, { id: "zh-CN", name: "Chinese (Mandarin)" },
  { id: "pt-BR", name: "Portuguese (Brazil)" }, { id: "it-IT", name: "Italian" },
];

const SHARED_VOICE_LANGUAGES = new Set(FALLBACK_OUTPUT_LANGUAGES.map((l) => l.id));

export const voiceLabel = (voice: VoiceOption) =>
  voice.accent ? `${voice.name} (${voice.accent})` : voice.kind === "shared" ? `${voice.name} (Shared)` : voice.name;

type Row = Record<string, unknown>;
const rows = (value: unknown, field?: string): Row[] => {
  const list = field && value && typeof value === "object" ? (value as Row)[field] : value;
  return Array.isArray(list) ? (list.filter((r) => r && typeof r === "object") as Row[]) : [];
};
const text = (value: unknown) => (typeof value === "string" ? value : "");

export async function fetchTtsModels(key: string): Promise<ModelOption[]> {
  return rows(await providerGet(key, "/v1/models")).map((m) => ({
    id: text(m.model_id), name: text(m.name) || text(m.model_id),
    languages: rows(m.languages).map((l) => ({ id: text(l.language_id), name: text(l.name) })),
  }));
}

// The user's own voices (the provider's "/v1/voices").
export async function fetchOwnVoices(key: string): Promise<VoiceOption[]> {
  return rows(await providerGet(key, "/v1/voices"), "voices").map((v): VoiceOption => {
    const labels = (v.labels ?? {}) as Row;
    return { id: text(v.voice_id), name: text(v.name), accent: text(labels.accent) || undefined, kind: "user" };
  });
}

// The user's voices and the shared voices of the output language, requested together.
export async function fetchVoices(key: string, outputLanguage: string): Promise<VoiceOption[]> {
  const code = SHARED_VOICE_LANGUAGES.has(outputLanguage) ? outputLanguage : "en";
  const [own, shared] = await Promise.all([
    fetchOwnVoices(key),
    providerGet(key, `/v1/shared-voices?language=${code}&page_size=50`),
  ]);
  const others = rows(shared, "voices").map((v): VoiceOption => ({
    id: text(v.voice_id), name: text(v.name), accent: text(v.accent) || text(v.language) || undefined, kind: "shared",
  }));
  return [...own, ...others];
}

// The dialog's model choices: the provider's speech models, else the fixed ones.
export const modelChoices = (models: ModelOption[]) => {
  const speech = models.filter((m) => m.id.includes("eleven"));
  return speech.length ? speech : FALLBACK_TTS_MODELS;
};

export const outputLanguageChoices = (model: ModelOption | undefined) =>
  model?.languages.length ? model.languages : FALLBACK_OUTPUT_LANGUAGES;
