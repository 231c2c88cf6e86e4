import { withBase } from "@/lib/cloud/cloud-service";
import { serviceSettings } from "@/lib/config/services";
import { useStudioStore } from "@/lib/stores";

// Requests to the text-to-speech provider. The user's key goes only to the provider, in its header.

export const TTS_KEY_HEADER = "xi-api-key";

export const TTS_VOICE_SETTINGS = { stability: 0.5, similarity_boost: 0.75 };

export const ttsKey = () => useStudioStore.getState().elevenLabsApiKey || null;

export const providerUrl = (path: string) => withBase(serviceSettings().textToSpeechBaseUrl, path);

export const speechPath = (voiceId: string) => `/v1/text-to-speech/${encodeURIComponent(voiceId)}/stream`;

// The spoken audio of `text`; fails with "TTS failed: <status>" on a refusal.
export async function requestSpeech(key: string, voiceId: string, modelId: string, text: string): Promise<Blob> {
  const response = await fetch(providerUrl(speechPath(voiceId)), {
    method: "POST",
    headers: { "Content-Type": "application/json", [TTS_KEY_HEADER]: key },
    body: JSON.stringify({ text, model_id: modelId, voice_settings: TTS_VOICE_SETTINGS }),
  });
  if (!response.ok) throw new Error(`TTS failed: ${response.status}`);
  return response.blob();
}

// A provider list as JSON, or null on any failure.
export async function providerGet(key: string, path: string): Promise<unknown> {
  const response = await fetch(providerUrl(path), { headers: { [TTS_KEY_HEADER]: key } });
  if (!response.ok) return null;
  return response.json();
}
