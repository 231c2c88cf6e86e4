"use client";
import { ScopeStepUpNotice } from "@/components/auth/scope-step-up-notice";
import { SignInRequired } from "@/components/auth/sign-in-required";
import { connectTab } from "@/components/project-shell";
import { Button, Spinner } from "@/components/ui";
import { asksForSignIn } from "@/lib/oauth/challenge";
import { connectAttemptText, establishingText } from "@/lib/shell-logic/connect-attempt";
import { useProjectTabStore } from "@/lib/stores";
import type { ListedTool } from "./tool-call";
import { SuggestedTool } from "./suggested-tool";

const SUGGESTED_COUNT = 3;

// The main area of the list view: what the connection allows, and a few tools to start with.
export function ConnectionState({ tools, onSelect }: { tools: ListedTool[]; onSelect: (tool: ListedTool) => void }) {
  const tab = useProjectTabStore((s) => s.tabs.find((t) => t.id === s.activeTabId) ?? null);
  const allMode = useProjectTabStore((s) => s.isAllMode);
  const anyConnected = useProjectTabStore((s) => s.tabs.some((t) => t.isConnected));
  const connected = allMode ? anyConnected : Boolean(tab?.isConnected);

  if (tab?.isConnecting && !connected) {
    const attempt = connectAttemptText(tab);
    return (
      <div className="flex flex-col items-center gap-2 p-12 text-center">
        <Spinner />
        <p className="font-medium">Connecting...</p>
        <p className="text-sm text-muted [overflow-wrap:anywhere]">{establishingText(tab)}</p>
        {attempt && <p className="text-xs text-muted" data-testid="connect-attempt">{attempt}</p>}
      </div>
    );
  }
  if (connected) {
    return (
      <div className="flex flex-col gap-6 p-8">
        <div>
          <h2 className="text-xl font-semibold">Select a Tool</h2>
          <p className="text-sm text-muted">Select a tool from the right panel to configure its parameters and execute it.</p>
        </div>
        {!allMode && <ScopeStepUpNotice tabId={tab?.id} />}
        {tools.length > 0 && (
          <div className="flex flex-col gap-2">
            <h3 className="text-sm font-semibold">Suggested Tools</h3>
            {tools.slice(0, SUGGESTED_COUNT).map((tool) => (
              <SuggestedTool key={`${tool.projectId ?? ""}:${tool.name}`} tool={tool} onSelect={onSelect} />
            ))}
          </div>
        )}
      </div>
    );
  }
  if (tab && asksForSignIn(tab)) {
    return <div className="flex justify-center p-12"><SignInRequired tab={tab} /></div>;
  }
  if (tab?.connectionError) {
    return (
      <div className="flex flex-col items-center gap-3 p-12 text-center">
        <p className="font-medium">Connection Failed</p>
        <p className="whitespace-pre-line break-words text-sm text-muted" data-testid="connection-error">{tab.connectionError}</p>
        <Button variant="primary" onClick={() => void connectTab(tab.id)}>Retry Connection</Button>
      </div>
    );
  }
  return (
    <div className="flex flex-col items-center gap-2 p-12 text-center">
      <p className="font-medium">Disconnected</p>
      <p className="text-sm text-muted">Select a QuellWork project in the sidebar to view tools</p>
    </div>
  );
}
