"use client";
import { CHAT_LANGUAGES } from "@/lib/chat";
import { useStudioStore } from "@/lib/stores";
import { applyOutputLanguage } from "@/lib/voice";
import { TIME_ZONES } from "./customize-rules";
import { ChoiceList, SubPanel, SwitchRow } from "./panel-parts";

// The sub-panels that set one store value each.

type Back = { onBack: () => void };

export function RenderPanel({ onBack }: Back) {
  const { renderUiWidgets, renderTextResponse, setRenderUiWidgets, setRenderTextResponse } = useStudioStore();
  return (
    <SubPanel title="Render" onBack={onBack}>
      <SwitchRow label="UI Widget" checked={renderUiWidgets} onChange={setRenderUiWidgets}
        hint="If turned off, UI widgets will not render in chat responses." />
      <SwitchRow label="Text Response" checked={renderTextResponse} onChange={setRenderTextResponse}
        hint="If turned off, text explanations will not render in chat responses." />
    </SubPanel>
  );
}

const STRICT_CHOICES = [
  { id: "permissive" as const, label: "Permissive", hint: "Allows all HTTP resources. The AI can access any public URL referenced in the conversation." },
  { id: "strict" as const, label: "Strict", hint: "Only allows widget declared domains. This is the default setting for maximum security." },
];

export function StrictModePanel({ onBack }: Back) {
  const { strictMode, setStrictMode } = useStudioStore();
  return (
    <SubPanel title="Strict Mode" onBack={onBack}>
      <ChoiceList choices={STRICT_CHOICES} value={strictMode} onChoose={setStrictMode} />
    </SubPanel>
  );
}

export const cursorLabel = ({ hover, touch }: { hover: boolean; touch: boolean }) =>
  hover && touch ? "Hover + Touch" : hover ? "Hover" : touch ? "Touch" : "None";

export function CursorPanel({ onBack }: Back) {
  const { cursorCapabilities, setCursorCapabilities } = useStudioStore();
  const toggle = (name: "hover" | "touch", label: string) => (
    <button type="button" onClick={() => setCursorCapabilities({ [name]: !cursorCapabilities[name] })}
      className="flex justify-between rounded border border-foreground/20 px-2 py-1.5 text-sm">
      <span>{label}</span><span className="text-xs text-muted">{cursorCapabilities[name] ? "Enabled" : "Disabled"}</span>
    </button>
  );
  return (
    <SubPanel title="Cursor Settings" onBack={onBack}>
      <p className="text-xs font-medium">Device capabilities</p>
      <p className="text-xs text-muted">Toggle hover and touch independently (e.g. desktop with touch, or mobile without hover).</p>
      {toggle("hover", "Hover")}
      {toggle("touch", "Touch")}
    </SubPanel>
  );
}

export function TimeZonePanel({ onBack }: Back) {
  const { chatTimezone, setChatTimezone } = useStudioStore();
  return (
    <SubPanel title="Time zone" onBack={onBack}>
      <ChoiceList choices={TIME_ZONES} value={chatTimezone} onChoose={(zone) => { setChatTimezone(zone); onBack(); }} />
    </SubPanel>
  );
}

export function LanguagePanel({ value, onBack }: Back & { value: string }) {
  const choices = CHAT_LANGUAGES.map((l) => ({ id: l.code as string, label: l.label }));
  return (
    <SubPanel title="Languages" onBack={onBack}>
      <ChoiceList choices={choices} value={value} onChoose={(code) => { applyOutputLanguage(code, "language"); onBack(); }} />
    </SubPanel>
  );
}
