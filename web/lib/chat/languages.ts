// The reply languages the chat offers, and the names used in the voice-mode instruction.

export const CHAT_LANGUAGES = [
  { code: "en", label: "English (US)" },
  { code: "es", label: "Spanish" },
  { code: "fr", label: "French" },
  { code: "de", label: "German" },
  { code: "zh", label: "Chinese (Simplified)" },
  { code: "ja", label: "Japanese" },
  { code: "hi", label: "Hindi" },
  { code: "pt", label: "Portuguese" },
] as const;

export const languageLabel = (code: string) => CHAT_LANGUAGES.find((l) => l.code === code)?.label ?? code;

const VOICE_LANGUAGE_NAMES: Record<string, string> = {
  hi: "Hindi", es: "Spanish", fr: "French", de: "German", ja: "Japanese", ko: "Korean", zh: "Chinese", pt: "Portuguese", it: "Italian",
};

export const voiceLanguageName = (code: string) => VOICE_LANGUAGE_NAMES[code] ?? code;

// The system message put before a voice-mode turn in a language other than English; null for English.
export function voiceInstruction(code: string): string | null {
  if (code === "en") return null;
  const name = voiceLanguageName(code);
  return `IMPORTANT: The user is using voice mode with ${name} language. You MUST respond in ${name}. Keep responses concise for voice output.`;
}
