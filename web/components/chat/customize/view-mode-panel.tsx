"use client";
import { useState } from "react";
import { TextField } from "@/components/ui";
import { useChatViewStore, type ChatViewMode } from "../chat-view-store";
import { DEFAULT_CUSTOM_HEIGHT, DEFAULT_CUSTOM_WIDTH, frameSide, MAX_FRAME_SIDE, MIN_FRAME_SIDE } from "./customize-rules";
import { ChoiceList, SubPanel } from "./panel-parts";

const MODES: { id: ChatViewMode; label: string; hint?: string }[] = [
  { id: "desktop", label: "Desktop", hint: "Responsive" },
  { id: "tablet", label: "Tablet", hint: "768 x 1024" },
  { id: "mobile", label: "Mobile", hint: "375 x 812" },
  { id: "custom", label: "Custom" },
];

export const viewModeLabel = (mode: ChatViewMode) => MODES.find((m) => m.id === mode)?.label ?? mode;

export function ViewModePanel({ onBack }: { onBack: () => void }) {
  const { viewMode, customWidth, customHeight } = useChatViewStore();
  const [width, setWidth] = useState(String(customWidth));
  const [height, setHeight] = useState(String(customHeight));
  const applyWidth = () => {
    const side = frameSide(width, DEFAULT_CUSTOM_WIDTH);
    setWidth(String(side));
    useChatViewStore.setState({ customWidth: side });
  };
  const applyHeight = () => {
    const side = frameSide(height, DEFAULT_CUSTOM_HEIGHT);
    setHeight(String(side));
    useChatViewStore.setState({ customHeight: side });
  };
  return (
    <SubPanel title="Select dimension" onBack={onBack}>
      <ChoiceList choices={MODES} value={viewMode} onChoose={(mode) => useChatViewStore.setState({ viewMode: mode })} />
      {viewMode === "custom" && (
        <div className="flex gap-2">
          <TextField label="Width" type="number" min={MIN_FRAME_SIDE} max={MAX_FRAME_SIDE} value={width}
            onChange={(e) => setWidth(e.target.value)} onBlur={applyWidth} />
          <TextField label="Height" type="number" min={MIN_FRAME_SIDE} max={MAX_FRAME_SIDE} value={height}
            onChange={(e) => setHeight(e.target.value)} onBlur={applyHeight} />
        </div>
      )}
    </SubPanel>
  );
}
