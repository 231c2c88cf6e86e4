"use client";
import { Plus } from "lucide-react";
import { useState } from "react";
import { Button, TextField } from "@/components/ui";
import { httpServerRecord, stdioServerRecord, type HttpAuthScheme, type KeyValueRow } from "@/lib/shell-logic";
import type { ProjectRecord } from "@/lib/stores";
import { CollapsibleSection, KeyValueEditor } from "./key-value-editor";

type Transport = "stdio" | "http";

// A hand-written server: a command line (stdio) or a URL (HTTP).
export function OtherProjectTab({ onConnect }: { onConnect: (record: ProjectRecord) => void }) {
  const [name, setName] = useState("");
  const [transport, setTransport] = useState<Transport>("stdio");
  const [command, setCommand] = useState("");
  const [envRows, setEnvRows] = useState<KeyValueRow[]>([]);
  const [url, setUrl] = useState("");
  const [scheme, setScheme] = useState<HttpAuthScheme>("none");
  const [token, setToken] = useState("");
  const [headerRows, setHeaderRows] = useState<KeyValueRow[]>([]);

  const ready = name.trim() !== "" && (transport === "stdio" ? command.trim() !== "" : url.trim() !== "");
  const add = () => {
    if (!ready) return;
    onConnect(transport === "stdio" ? stdioServerRecord(name, command, envRows) : httpServerRecord(name, url, scheme, token, headerRows));
  };

  return (
    <form
      className="flex flex-col gap-3"
      onSubmit={(e) => {
        e.preventDefault();
        add();
      }}
    >
      <TextField label="Project Name" placeholder="e.g. My Custom Server" value={name} onChange={(e) => setName(e.target.value)} />
      <div className="flex flex-col gap-1.5">
        <label htmlFor="add-server-transport" className="text-xs font-medium text-foreground/80">Connection Type</label>
        <select
          id="add-server-transport"
          value={transport}
          onChange={(e) => setTransport(e.target.value as Transport)}
          className="h-10 rounded-md border border-foreground/15 bg-background px-2 text-sm"
        >
          <option value="stdio">STDIO (Standard Input/Output)</option>
          <option value="http">HTTP (Streamable HTTP)</option>
        </select>
      </div>
      {transport === "stdio" ? (
        <>
          <TextField label="Command" prefix=">_" placeholder="uvx mcp-server-name" value={command} onChange={(e) => setCommand(e.target.value)} />
          <CollapsibleSection title="Environment Variables" badge={envRows.length}>
            <KeyValueEditor rows={envRows} onChange={setEnvRows} keyPlaceholder="KEY" keyLabel="Variable" addLabel="Add Variable" />
          </CollapsibleSection>
        </>
      ) : (
        <>
          <TextField label="URL" placeholder="http://localhost:3000/mcp" value={url} onChange={(e) => setUrl(e.target.value)} />
          <CollapsibleSection title="Authentication" badge={scheme === "bearer" ? "Bearer Token" : null}>
            <div className="flex gap-4 text-sm" role="radiogroup" aria-label="Authentication">
              {(["none", "bearer"] as const).map((value) => (
                <label key={value} className="flex items-center gap-1.5">
                  <input type="radio" name="add-server-auth" checked={scheme === value} onChange={() => setScheme(value)} />
                  {value === "none" ? "None" : "Bearer Token"}
                </label>
              ))}
            </div>
            {scheme === "bearer" && (
              <TextField
                label="Bearer Token"
                hideLabel
                type="password"
                autoComplete="off"
                placeholder="Enter bearer token..."
                value={token}
                onChange={(e) => setToken(e.target.value)}
                hint="Token will be sent as Authorization: Bearer header. You can also manage auth from the Authentication page after connecting."
              />
            )}
          </CollapsibleSection>
          <CollapsibleSection title="Custom Headers" badge={headerRows.length}>
            <KeyValueEditor rows={headerRows} onChange={setHeaderRows} keyPlaceholder="Header-Name" keyLabel="Header" addLabel="Add Header" />
          </CollapsibleSection>
        </>
      )}
      <Button type="submit" variant="primary" icon={Plus} disabled={!ready} className="self-end">
        Add Server
      </Button>
    </form>
  );
}
