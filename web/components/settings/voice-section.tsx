"use client";
import { useEffect, useState } from "react";
import { ExternalLink, SelectField } from "@/components/ui";
import { serviceSettings } from "@/lib/config/services";
import { useStudioStore } from "@/lib/stores";
import { DEFAULT_VOICE_SETTINGS, FALLBACK_VOICES, fetchOwnVoices, voiceLabel, type VoiceOption } from "@/lib/voice";
import { Row, Section } from "./section";

const VOICE_PROVIDER_LOGO = "/assets/model-logos/elevenlabs.svg";

export const SETTINGS_VOICE_MODELS = [
  { id: "eleven_multilingual_v2", name: "Multilingual v2 (Best)" },
  { id: "eleven_flash_v2_5", name: "Flash v2.5" },
  { id: "eleven_turbo_v2_5", name: "Turbo v2.5 (Fastest)" },
];

// The user's own voices of the provider (one request); a failure is logged and keeps the list as it was.
function useOwnVoices(key: string | null): VoiceOption[] {
  const [voices, setVoices] = useState<VoiceOption[]>([]);
  useEffect(() => {
    if (!key) return;
    let live = true;
    fetchOwnVoices(key)
      .then((own) => {
        if (live && own.length) setVoices(own);
      })
      .catch((error: unknown) => console.error("Failed to fetch voices:", error instanceof Error ? error.message : String(error)));
    return () => {
      live = false;
    };
  }, [key]);
  return voices;
}

export function VoiceSection() {
  const key = useStudioStore((s) => s.elevenLabsApiKey);
  const setKey = useStudioStore((s) => s.setElevenLabsApiKey);
  const [model, setModel] = useState(DEFAULT_VOICE_SETTINGS.model);
  const [voiceId, setVoiceId] = useState(DEFAULT_VOICE_SETTINGS.voiceId);
  const fetched = useOwnVoices(key);
  const voices = fetched.length ? fetched : FALLBACK_VOICES;
  const { textToSpeechKeyPageUrl: keyPageUrl } = serviceSettings();
  return (
    <Section title="Voice Integration" subtitle="Configure TTS and STT providers">
      <Row title="ElevenLabs" hint="Text-to-Speech Engine" logo={VOICE_PROVIDER_LOGO}>
        <div className="flex flex-col items-end gap-1">
          <input type="password" aria-label="Text-to-speech API key" placeholder="xi-api-key..." value={key ?? ""}
            onChange={(e) => setKey(e.target.value || null)}
            className="rounded border border-foreground/20 bg-transparent px-2 py-1 text-sm" />
          {keyPageUrl && <ExternalLink href={keyPageUrl} className="text-xs text-accent hover:underline">Get API Key</ExternalLink>}
        </div>
      </Row>
      {key && (
        <div className="flex flex-col gap-3">
          <SelectField label="Voice Model" value={model} onChange={setModel} options={SETTINGS_VOICE_MODELS} />
          <SelectField label="Voice Character" value={voiceId} onChange={setVoiceId} options={voices.map((v) => ({ id: v.id, name: voiceLabel(v) }))} />
        </div>
      )}
    </Section>
  );
}
