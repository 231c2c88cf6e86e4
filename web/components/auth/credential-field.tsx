"use client";
import { Trash2 } from "lucide-react";
import { useState } from "react";
import { Button, IconButton, TextField } from "@/components/ui";

export interface CredentialFieldProps {
  label: string;
  emptyPlaceholder: string;
  // Where the stored value goes, below the field.
  hint?: string;
  isSet: boolean;
  onSet: (value: string) => void;
  onRemove: () => void;
}

// A masked field that stores its trimmed text and empties itself; what is stored is never shown.
export function CredentialField({ label, emptyPlaceholder, hint, isSet, onSet, onRemove }: CredentialFieldProps) {
  const [value, setValue] = useState("");
  const trimmed = value.trim();
  return (
    <form
      className="flex flex-1 items-end gap-2"
      onSubmit={(event) => {
        event.preventDefault();
        if (!trimmed) return;
        onSet(trimmed);
        setValue("");
      }}
    >
      <TextField
        className="flex-1"
        label={label}
        type="password"
        autoComplete="off"
        placeholder={isSet ? "••••••••••••••••" : emptyPlaceholder}
        hint={hint}
        value={value}
        onChange={(event) => setValue(event.target.value)}
      />
      <Button type="submit" size="md" variant="primary" disabled={!trimmed}>
        SET
      </Button>
      {isSet && <IconButton icon={Trash2} label={`Remove ${label}`} variant="danger" onClick={onRemove} />}
    </form>
  );
}
