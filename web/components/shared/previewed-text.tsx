"use client";
import { Check, Copy, Download } from "lucide-react";
import { useMemo, useState, type ReactNode } from "react";
import { Button } from "@/components/ui";
import { useCopyMark } from "@/components/ui/use-copy-mark";
import { measured, measuredAsync } from "@/lib/stage-timing";
import { jsonPreviewOf, previewNotice, previewOf, type TextPreview } from "@/lib/text-preview";
import { useStagedText } from "@/lib/text-preview/staged-head";
import { jsonInParts, textInParts, type TextInParts } from "@/lib/text-preview/text-parts";
import { saveTextInParts, textOfParts } from "./save-file";

export interface PreviewedTextProps {
  text: string;
  // The name the whole text is offered under when saved.
  fileName: string;
  type?: string;
  // Draws the part of the text that is shown (colouring and line numbers apply to it alone); a long
  // one is drawn first by its first characters, the whole shown part a frame later.
  children: (shown: string) => ReactNode;
}

// The whole text of a preview, written part by part when it is copied or saved, and the name it
// is saved under.
export interface WholeText extends TextInParts {
  fileName: string;
  type: string;
}

// Copies or saves the whole text, one at a time: the page answers while the parts are written.
function useWholeText(whole: WholeText | undefined) {
  const { copied, copy } = useCopyMark<true>("Failed to copy:");
  const [writing, setWriting] = useState(false);
  const writingThen = (act: (whole: WholeText) => Promise<unknown>) => async () => {
    if (!whole || writing) return;
    setWriting(true);
    try {
      await act(whole);
    } catch (error) {
      console.error("Failed to write the whole text:", error);
    } finally {
      setWriting(false);
    }
  };
  return {
    copied, writing,
    copyAll: writingThen((text) => measuredAsync("copy all", async () => copy(await textOfParts(text), true))),
    saveAll: writingThen((text) => measuredAsync("save to file", () => saveTextInParts(text.fileName, text, text.type))),
  };
}

// Says how much of a text is shown; with the whole text, offers it by copy and as a saved file.
// `drawn` is how much of the shown part is drawn so far.
export function PreviewNotice({ preview, whole, drawn = preview.shown.length }: { preview: TextPreview; whole?: WholeText; drawn?: number }) {
  const { copied, writing, copyAll, saveAll } = useWholeText(whole);
  return (
    <div role="note" data-testid="text-preview" data-shown-characters={preview.shown.length} data-drawn-characters={drawn} data-whole-characters={preview.wholeCharacters}
      className="flex flex-wrap items-center gap-2 rounded border border-amber-500/30 bg-amber-500/10 px-2 py-1 text-xs">
      <span className="min-w-0 flex-1" data-testid="text-preview-size">{previewNotice(preview)}</span>
      {whole && (
        <>
          <Button size="sm" variant="ghost" icon={copied ? Check : Copy} disabled={writing} onClick={() => void copyAll()}>{copied ? "Copied!" : "Copy all"}</Button>
          <Button size="sm" variant="ghost" icon={Download} disabled={writing} onClick={() => void saveAll()}>Save to file</Button>
        </>
      )}
    </div>
  );
}

// The drawn part of a server's text: its characters as they are, with no ligatures (the mono font's
// ligatures also cost the page twice the time to lay a long text out).
const AsCharacters = ({ children }: { children: ReactNode }) => <div className="contents [font-variant-ligatures:none]">{children}</div>;

// A server's text, bounded: a long one shows its head, says how large the whole is, and offers the
// whole by copy and as a saved file.
export function PreviewedText({ text, fileName, type = "text/plain", children }: PreviewedTextProps) {
  const preview = useMemo(() => measured("preview", () => previewOf(text)), [text]);
  const drawn = useStagedText(preview.shown);
  return (
    <>
      {preview.cut && <PreviewNotice preview={preview} drawn={drawn.length} whole={{ ...textInParts(text), fileName, type }} />}
      <AsCharacters>{children(drawn)}</AsCharacters>
    </>
  );
}

// A value as JSON, bounded the same way: only the shown head is written until the whole is
// copied or saved.
export function PreviewedJson({ value, fileName, children }: Omit<PreviewedTextProps, "text" | "type"> & { value: unknown }) {
  const preview = useMemo(() => measured("result text", () => jsonPreviewOf(value)), [value]);
  const drawn = useStagedText(preview.shown);
  return (
    <>
      {preview.cut && <PreviewNotice preview={preview} drawn={drawn.length} whole={{ ...jsonInParts(value), fileName, type: "application/json" }} />}
      <AsCharacters>{children(drawn)}</AsCharacters>
    </>
  );
}
