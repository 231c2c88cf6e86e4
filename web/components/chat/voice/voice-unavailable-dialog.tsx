"use client";
import { Button, Dialog } from "@/components/ui";
import { openInBrowser } from "@/lib/bridge/open-in-browser";
import { browserAddress, setVoice, useVoiceStore } from "@/lib/voice";

// Inside the desktop shell speech input has no browser engine behind it. "Open in Browser" is offered
// only for a page address a system browser can load; the shell's own page address is not one.
export function VoiceUnavailableDialog() {
  const open = useVoiceStore((s) => s.unavailableDialogOpen);
  const close = () => setVoice({ unavailableDialogOpen: false });
  const address = open ? browserAddress() : null;
  return (
    <Dialog open={open} onClose={close} title="Voice Input Unavailable" size="sm"
      footer={<>
        {address && <Button variant="secondary" onClick={() => { void openInBrowser(address); close(); }}>Open in Browser</Button>}
        <Button onClick={close}>Continue without voice</Button>
      </>}>
      <p className="text-sm">Speech recognition requires browser APIs not available in the desktop app. Open Marrowdesk in your browser for full voice support.</p>
      <p className="mt-2 text-sm text-muted">Text-to-speech responses will continue to work in the desktop app.</p>
    </Dialog>
  );
}
