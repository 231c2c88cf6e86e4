"use client";
import { useState } from "react";
import { oauthTabOf } from "@/components/auth/oauth-tabs";
import { Badge, Button, Dialog } from "@/components/ui";
import { CALLBACK_TAG, maskToken, receivingTabs, type ReceivedToken } from "@/lib/oauth";
import { useProjectTabStore, type ProjectTab } from "@/lib/stores";

export interface OAuthTokenDialogProps {
  received: ReceivedToken | null;
  // Closes the dialog; the token is forgotten either way.
  onClose: () => void;
  // Called with the tab the token was saved to and the message to show.
  onSaved: (tabId: string, message: string) => void;
}

// Which server the token came from, and that the tab that asked for it is gone.
function TokenSource({ received }: { received: ReceivedToken }) {
  const { projectName, server } = received;
  return (
    <section className="flex flex-col gap-1" data-testid="received-token-source">
      <h3 className="text-xs font-semibold uppercase text-muted">From Server</h3>
      {server || projectName ? (
        <>
          <p className="break-all text-sm">
            {projectName && <span className="font-medium">{projectName}</span>}
            {projectName && server && " — "}
            {server && <span className="font-mono text-xs">{server}</span>}
          </p>
          <p className="text-xs text-muted">The tab that started this sign-in was closed before it returned.</p>
        </>
      ) : (
        <p className="text-xs text-muted">The sign-in that asked for it is not known to this window.</p>
      )}
    </section>
  );
}

// The open tabs the token may be saved to: those of the server it was issued for.
function takers(tabs: readonly ProjectTab[], received: ReceivedToken | null): ProjectTab[] {
  if (!received) return [];
  const allowed = new Set(receivingTabs(tabs.map(oauthTabOf), received.resource).map((tab) => tab.id));
  return tabs.filter((tab) => allowed.has(tab.id));
}

// A token whose flow's tab was closed before the return: the user chooses the project it is for,
// among the tabs of the server it was issued for.
export function OAuthTokenDialog({ received, onClose, onSaved }: OAuthTokenDialogProps) {
  const tabs = takers(useProjectTabStore((s) => s.tabs), received);
  const [chosen, setChosen] = useState<string | null>(null);
  const close = () => {
    setChosen(null);
    onClose();
  };
  const save = () => {
    const tab = takers(useProjectTabStore.getState().tabs, received).find((t) => t.id === chosen);
    if (!received || !tab) return;
    useProjectTabStore.getState().updateTabAuth(tab.id, {
      jwtToken: received.accessToken,
      oauthState: { ...received.oauthState, currentToken: received.tokenResponse },
    });
    console.log(`${CALLBACK_TAG} Token saved to project:`, tab.project.name);
    close();
    onSaved(tab.id, `✅ Token saved to ${tab.project.name}`);
  };
  return (
    <Dialog
      open={received !== null}
      onClose={close}
      title="OAuth Token Received"
      subtitle="Select a project to save this token"
      footer={
        <>
          <Button variant="ghost" onClick={close}>Cancel</Button>
          <Button variant="primary" disabled={!chosen} onClick={save}>Save Token</Button>
        </>
      }
    >
      <div className="flex flex-col gap-4">
        {received && <TokenSource received={received} />}
        <section className="flex flex-col gap-1">
          <h3 className="text-xs font-semibold uppercase text-muted">Access Token</h3>
          <code className="break-all font-mono text-xs" data-testid="received-token-preview">{received ? maskToken(received.accessToken) : ""}</code>
        </section>
        <section className="flex flex-col gap-2">
          <h3 className="text-xs font-semibold uppercase text-muted">Select Project</h3>
          {tabs.length === 0 ? (
            <div className="rounded-md border border-dashed border-foreground/15 p-4 text-center text-sm">
              <p>No projects available</p>
              <p className="text-xs text-muted">Please connect to a project first</p>
            </div>
          ) : (
            <ul role="radiogroup" aria-label="Select Project" className="flex flex-col gap-2">
              {tabs.map((tab) => (
                <li key={tab.id}>
                  <label className="flex cursor-pointer items-center gap-3 rounded-md border border-foreground/10 p-3 text-sm">
                    <input
                      type="radio"
                      name="oauth-token-project"
                      checked={chosen === tab.id}
                      onChange={() => setChosen(tab.id)}
                    />
                    <span className="min-w-0 flex-1">
                      <span className="flex items-center gap-2 font-medium">
                        {tab.project.name}
                        {tab.isConnected && <Badge tone="success">Connected</Badge>}
                      </span>
                      <span className="block truncate font-mono text-xs text-muted">{tab.project.url || tab.project.path}</span>
                    </span>
                  </label>
                </li>
              ))}
            </ul>
          )}
        </section>
      </div>
    </Dialog>
  );
}
