"use client";
import { useEffect, useState } from "react";
import { Button, Dialog, SelectField } from "@/components/ui";
import { useChatScreenStore } from "@/lib/chat";
import { useStudioStore } from "@/lib/stores";
import {
  FALLBACK_VOICES, fetchTtsModels, fetchVoices, INPUT_LANGUAGES, modelChoices, outputLanguageChoices, saveVoiceSettings,
  setVoice, useVoiceStore, voiceLabel, type ModelOption, type VoiceOption,
} from "@/lib/voice";

export function VoiceSettingsDialog() {
  const open = useVoiceStore((s) => s.settingsDialogOpen);
  const stored = useVoiceStore((s) => s.settings);
  const key = useStudioStore((s) => s.elevenLabsApiKey);
  const [draft, setDraft] = useState(stored);
  const [models, setModels] = useState<ModelOption[]>([]);
  const [voices, setVoices] = useState<VoiceOption[]>([]);
  const [loading, setLoading] = useState(false);

  useEffect(() => {
    if (open) setDraft(useVoiceStore.getState().settings);
  }, [open]);
  useEffect(() => {
    if (!open || !key) return;
    let live = true;
    setLoading(true);
    const logged = <T,>(what: string) => (error: unknown): T[] => {
      console.error(`Failed to load the provider's ${what}:`, error instanceof Error ? error.message : String(error));
      return [];
    };
    void Promise.all([
      fetchTtsModels(key).catch(logged<ModelOption>("models")),
      fetchVoices(key, draft.outputLanguage).catch(logged<VoiceOption>("voices")),
    ]).then(([m, v]) => {
      if (!live) return;
      setModels(m);
      setVoices(v);
      setLoading(false);
    });
    return () => {
      live = false;
    };
  }, [open, key, draft.outputLanguage]);

  const close = () => setVoice({ settingsDialogOpen: false });
  const save = () => {
    setVoice({ settings: draft, settingsDialogOpen: false });
    useChatScreenStore.getState().setOutputLanguage(draft.outputLanguage);
    saveVoiceSettings(draft);
  };
  const modelList = modelChoices(models);
  const shownVoices = voices.length ? voices : FALLBACK_VOICES;
  return (
    <Dialog open={open} onClose={close} title="Voice Settings" size="sm" footer={<Button onClick={save}>Save Settings</Button>}>
      {loading && <p className="text-xs text-muted">Loading voice options...</p>}
      <div className="flex flex-col gap-3">
        <SelectField label="TTS Model" value={draft.model} onChange={(model) => setDraft({ ...draft, model })} options={modelList} />
        <SelectField label="Output Language (TTS)" value={draft.outputLanguage} onChange={(outputLanguage) => setDraft({ ...draft, outputLanguage })}
          options={outputLanguageChoices(modelList.find((m) => m.id === draft.model))} />
        <SelectField label="Voice Character" value={draft.voiceId} onChange={(voiceId) => setDraft({ ...draft, voiceId })}
          options={shownVoices.map((v) => ({ id: v.id, name: voiceLabel(v) }))}
          hint={loading ? "Loading voices..." : `${shownVoices.length} voices for ${draft.outputLanguage.toUpperCase()}`} />
        <SelectField label="Input Language (Speech Recognition)" value={draft.inputLanguage} onChange={(inputLanguage) => setDraft({ ...draft, inputLanguage })}
          options={INPUT_LANGUAGES} hint="Language for voice input (what you speak)" />
      </div>
    </Dialog>
  );
}
