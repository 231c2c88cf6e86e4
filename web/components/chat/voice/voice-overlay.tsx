"use client";
import { Mic, Settings, Volume2 } from "lucide-react";
import { useEffect } from "react";
import { Button, classNames } from "@/components/ui";
import { studioChat, useChatScreenStore } from "@/lib/chat";
import { endVoiceMode, sendTranscript, setVoice, startListening, stopListening, toggleDisplayMode, useVoiceStore } from "@/lib/voice";

const CHIPS = [["listening", "Listening"], ["thinking", "Processing"], ["speaking", "Speaking"]] as const;

const send = (text: string) => void studioChat.handleSend(text);

// Keeps speech recognition running while voice mode listens.
export function useVoiceListening(): void {
  const { llmState, overlayOpen } = useVoiceStore();
  const voiceMode = useChatScreenStore((s) => s.voiceModeEnabled);
  useEffect(() => {
    if ((overlayOpen || voiceMode) && llmState === "listening") startListening(send);
    else if (!overlayOpen && !voiceMode) stopListening();
  }, [llmState, overlayOpen, voiceMode]);
  useEffect(() => stopListening, []);
}

function statusText(state: string, spoken: string, transcript: string): string {
  if (state === "speaking") return spoken || "Speaking...";
  if (state === "thinking") return "Processing your request...";
  if (state === "listening") return transcript || "Listening...";
  return "Ready";
}

export function VoiceOverlay() {
  const { overlayOpen, llmState, spokenText, transcript, displayMode } = useVoiceStore();
  if (!overlayOpen) return null;
  const busy = llmState === "thinking" || llmState === "speaking";
  return (
    <div role="dialog" aria-label="Voice mode" className="fixed inset-y-0 right-0 z-40 flex flex-col items-center justify-center gap-6 bg-background/95"
      style={{ left: "var(--sidebar-width, 15rem)" }}>
      <div className={classNames("h-40 w-40 rounded-full bg-accent/30", llmState === "listening" && "animate-pulse", llmState === "speaking" && "scale-110 bg-accent/50")} aria-hidden />
      <p className="max-w-lg text-center text-sm" role="status">{statusText(llmState, spokenText, transcript)}</p>
      <div className="flex gap-2">
        {CHIPS.map(([state, label]) => (
          <span key={state} className={classNames("rounded-full px-3 py-1 text-xs", llmState === state ? "bg-accent text-white" : "bg-foreground/10")}>{label}</span>
        ))}
      </div>
      <div className="flex items-center gap-2">
        <Button variant="secondary" icon={Settings} onClick={() => setVoice({ settingsDialogOpen: true })}>Voice Settings</Button>
        <Button icon={llmState === "speaking" ? Volume2 : Mic} disabled={busy} onClick={() => llmState === "listening" && sendTranscript()}>
          {llmState === "speaking" ? "Speaking" : "Send"}
        </Button>
        <Button variant="secondary" onClick={toggleDisplayMode}>{displayMode === "voice-only" ? "Show Chat" : "Voice Only"}</Button>
        <Button variant="danger" onClick={endVoiceMode}>End Voice Mode</Button>
      </div>
    </div>
  );
}
