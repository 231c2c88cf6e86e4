"use client";
import { useEffect } from "react";
import { Button, Dialog } from "@/components/ui";
import { answerExternalOpen, dropExternalOpen, useExternalOpenStore } from "./external-open";

// The question a widget's "openExternal" puts to the user, with the whole address.
export function OpenExternalDialog({ owner }: { owner: string }) {
  const pending = useExternalOpenStore((s) => (s.pending?.owner === owner ? s.pending : null));
  useEffect(() => () => dropExternalOpen(owner), [owner]);
  return (
    <Dialog open={pending !== null} onClose={() => answerExternalOpen(false)} title="Open external address?" size="sm" closeOnBackdrop={false}
      footer={(
        <>
          <Button variant="secondary" onClick={() => answerExternalOpen(false)}>Cancel</Button>
          <Button variant="primary" onClick={() => answerExternalOpen(true)}>Open</Button>
        </>
      )}>
      <p className="text-sm">A widget asks to open this address in the system browser:</p>
      <p className="mt-2 whitespace-pre-wrap break-all rounded bg-foreground/5 p-2 font-mono text-xs" data-testid="external-address">{pending?.href}</p>
    </Dialog>
  );
}
