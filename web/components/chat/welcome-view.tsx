"use client";
import { Mic } from "lucide-react";
import { VisibleName } from "@/components/ui";
import { useChatScreenStore } from "@/lib/chat";
import { useStudioStore } from "@/lib/stores";
import { applyOutputLanguage, LANG_PRESETS, startVoice, useVoiceStore } from "@/lib/voice";

export const SUGGESTIONS = ["What tools are available?", "Show me the health status", "List all projects", "Help me get started"];
const PROMPT_CARDS = 6;

type Prompt = Record<string, unknown>;
const argCount = (p: Prompt) => (Array.isArray(p.arguments) ? p.arguments.length : 0);

export function WelcomeView({ compact, onSend }: { compact: boolean; onSend: (text: string) => void }) {
  const ttsKey = useStudioStore((s) => s.elevenLabsApiKey);
  const prompts = useChatScreenStore((s) => s.prompts);
  const outputLanguage = useVoiceStore((s) => s.settings.outputLanguage);
  return (
    <div className="flex flex-col items-center gap-4 py-8 text-center">
      {ttsKey ? (
        <>
          <button type="button" onClick={() => startVoice("orb")} aria-label="Click to start voice conversation"
            className="flex h-24 w-24 items-center justify-center rounded-full bg-accent/20 hover:bg-accent/30">
            <Mic className="h-8 w-8" aria-hidden />
          </button>
          <p className="text-sm">Click to start voice conversation</p>
          {!compact && (
            <select aria-label="Voice language" value={outputLanguage} onChange={(e) => applyOutputLanguage(e.target.value, "all")}
              className="rounded border border-foreground/20 bg-transparent px-2 py-1 text-sm">
              {Object.entries(LANG_PRESETS).map(([code, p]) => <option key={code} value={code}>{p.name}</option>)}
            </select>
          )}
        </>
      ) : (
        <>
          <h2 className="text-xl font-semibold">Welcome to Marrowdesk</h2>
          <p className="max-w-md text-sm text-muted">
            {compact
              ? "Your AI-powered development environment."
              : "Your AI-powered development environment for Model Context Protocol (MCP) servers. Start a conversation or try a prompt below."}
          </p>
        </>
      )}
      {prompts.length > 0 && (
        <section className="flex w-full max-w-2xl flex-col gap-2">
          <h3 className="text-sm font-medium">Available Prompts{!compact && ` (${prompts.length})`}</h3>
          <div className="grid grid-cols-1 gap-2 sm:grid-cols-2">
            {prompts.slice(0, PROMPT_CARDS).map((p) => (
              <button key={String(p.name)} type="button" onClick={() => useChatScreenStore.getState().openPrompt(p)}
                className="rounded border border-foreground/10 p-2 text-left text-sm hover:bg-foreground/5">
                <span className="block font-medium"><VisibleName name={String(p.name)} className="whitespace-pre-wrap" /></span>
                <span className="block text-xs text-muted">{typeof p.description === "string" && p.description ? p.description : "No description"}</span>
                <span className="block text-xs text-muted">{argCount(p)} arg{argCount(p) === 1 ? "" : "s"}</span>
              </button>
            ))}
          </div>
          {!compact && prompts.length > PROMPT_CARDS && (
            <p className="text-xs text-muted">...and {prompts.length - PROMPT_CARDS} more. Visit the Prompts tab to see all.</p>
          )}
        </section>
      )}
      <section className="flex flex-col items-center gap-2">
        <p className="text-sm text-muted">Or try asking:</p>
        <div className="flex flex-wrap justify-center gap-2">
          {SUGGESTIONS.map((s) => (
            <button key={s} type="button" onClick={() => onSend(s)} className="rounded-full border border-foreground/20 px-3 py-1 text-xs hover:bg-foreground/5">{s}</button>
          ))}
        </div>
      </section>
    </div>
  );
}
