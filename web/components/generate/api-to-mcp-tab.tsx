"use client";
import { FileJson, Link2, Sparkles, Upload, X } from "lucide-react";
import { useRef, useState, type DragEvent } from "react";
import { Button, classNames, TextField } from "@/components/ui";
import { serviceSettings } from "@/lib/config/services";
import { PLACEHOLDER_BASE_URL, acceptsDroppedFile } from "@/lib/spec-import";

export interface SpecSource {
  url: string;
  file: File | null;
}

export function swaggerUrlPlaceholder(): string {
  const base = serviceSettings().importExampleBaseUrl || PLACEHOLDER_BASE_URL;
  return `${base.replace(/\/$/, "")}/swagger.json`;
}

// "API to MCP": an OpenAPI or Swagger address, or a Postman export file. The dialog holds what was
// entered, so that it survives a change of tab.
export function ApiToMcpTab({ source, onSourceChange, error, parsing, onContinue }: {
  source: SpecSource;
  onSourceChange: (source: SpecSource) => void;
  error: string | null;
  parsing: boolean;
  onContinue: () => void;
}) {
  const { url, file } = source;
  const urlEntered = url.trim() !== "";
  const action = file ? "Continue with File" : urlEntered ? "Continue with Swagger" : null;
  return (
    <div className="flex flex-col gap-4">
      <div className="flex gap-3 rounded-lg border border-accent/30 bg-accent/5 p-3">
        <Sparkles aria-hidden className="mt-0.5 h-4 w-4 shrink-0 text-accent" />
        <div>
          <p className="text-sm font-medium">AI-Enhanced Generation</p>
          <p className="text-xs text-muted">Zandor Studio will automatically detect endpoints and generate typesafe MCP tools for your API.</p>
        </div>
      </div>
      {!file && (
        <section className="flex flex-col gap-2">
          <h3 className="flex items-center gap-2 text-sm font-semibold"><Link2 aria-hidden className="h-4 w-4" />Add Swagger Doc</h3>
          <TextField
            label="Enter the URL to your OpenAPI/Swagger definition to generate an MCP server."
            placeholder={swaggerUrlPlaceholder()}
            value={url}
            onChange={(event) => onSourceChange({ url: event.target.value, file })}
            onKeyDown={(event) => {
              if (event.key !== "Enter" || event.nativeEvent.isComposing || !urlEntered || parsing) return;
              event.preventDefault();
              onContinue();
            }}
          />
        </section>
      )}
      {url === "" && !file && (
        <div className="flex items-center gap-3 text-xs text-muted" aria-hidden>
          <span className="h-px flex-1 bg-foreground/10" />OR<span className="h-px flex-1 bg-foreground/10" />
        </div>
      )}
      {url === "" && (
        <PostmanDropZone file={file} pickerDisabled={urlEntered} onFileChange={(chosen) => onSourceChange({ url, file: chosen })} />
      )}
      <div className="flex items-center justify-between gap-3 border-t border-foreground/10 pt-3">
        <p role="alert" className="min-w-0 flex-1 text-sm text-red-500" data-testid="import-error">{error}</p>
        {action ? (
          <Button variant="primary" busy={parsing} onClick={onContinue}>{parsing ? "Parsing..." : action}</Button>
        ) : (
          <span className="text-xs text-muted">Enter a URL or upload a file to continue</span>
        )}
      </div>
    </div>
  );
}

// What the file import reads (the recognizer tells the three apart); YAML only from an address.
export const ACCEPTED_FILES = "Supports Postman Collection v2.0/v2.1, OpenAPI 3.x and Swagger 2.0 as JSON";

function PostmanDropZone({ file, pickerDisabled, onFileChange }: {
  file: File | null;
  pickerDisabled: boolean;
  onFileChange: (file: File | null) => void;
}) {
  const picker = useRef<HTMLInputElement>(null);
  const [over, setOver] = useState(false);
  // A dropped file the import cannot read, named until another is chosen.
  const [refused, setRefused] = useState<string | null>(null);
  const choose = (chosen: File | null) => {
    setRefused(null);
    onFileChange(chosen);
  };

  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setOver(false);
    const dropped = event.dataTransfer.files[0];
    if (!dropped) return;
    if (acceptsDroppedFile(dropped.name)) choose(dropped);
    else setRefused(`${dropped.name} is not a JSON file: a YAML document is read from its URL`);
  };

  return (
    <section className="flex flex-col gap-2">
      <h3 className="flex items-center gap-2 text-sm font-semibold"><FileJson aria-hidden className="h-4 w-4" />Import an API File</h3>
      <p className="text-xs text-muted">Drag and drop a Postman export, or an OpenAPI or Swagger document, as a JSON file to generate tools.</p>
      <div
        role="button"
        tabIndex={0}
        aria-label={file ? `API file ${file.name}` : "Upload an API file"}
        data-testid="postman-drop-zone"
        onClick={() => picker.current?.click()}
        onKeyDown={(event) => {
          if (event.key === "Enter" || event.key === " ") {
            event.preventDefault();
            picker.current?.click();
          }
        }}
        onDragOver={(event) => {
          event.preventDefault();
          setOver(true);
        }}
        onDragLeave={() => setOver(false)}
        onDrop={onDrop}
        className={classNames(
          "flex cursor-pointer flex-col items-center gap-1 rounded-lg border-2 border-dashed p-6 text-center",
          over ? "border-accent bg-accent/5" : "border-foreground/15 hover:bg-foreground/5",
        )}
      >
        <Upload aria-hidden className="h-5 w-5 text-muted" />
        {file ? (
          <>
            <p className="text-sm font-medium">{file.name}</p>
            <p className="text-xs text-muted">Click to change file</p>
            <Button
              size="sm"
              variant="ghost"
              icon={X}
              onClick={(event) => {
                event.stopPropagation();
                choose(null);
              }}
            >
              Remove
            </Button>
          </>
        ) : (
          <>
            <p className="text-sm">Click to upload or drag and drop</p>
            <p className="text-xs text-muted" data-testid="accepted-files">{ACCEPTED_FILES}</p>
            {refused && <p role="status" className="text-xs text-red-500 [overflow-wrap:anywhere]" data-testid="refused-file">{refused}</p>}
          </>
        )}
        <input
          ref={picker}
          type="file"
          accept=".json"
          hidden
          disabled={pickerDisabled}
          data-testid="postman-file-input"
          onClick={(event) => event.stopPropagation()}
          onChange={(event) => {
            const chosen = event.target.files?.[0];
            if (chosen) choose(chosen);
            event.target.value = "";
          }}
        />
      </div>
    </section>
  );
}
