"use client";
import { useState } from "react";
import { Dialog } from "@/components/ui";
import { useOpsFlowStore } from "@/lib/ops-flow";
import { OpsFlowCanvas } from "./ops-flow-canvas";
import { CompactSummary, FullSummary } from "./ops-summary";

// The "Operation Flow" panel beside the chat: the trace's graph, its summary and the full view.
export function OpsFlowPanel() {
  const session = useOpsFlowStore((s) => s.currentSession);
  // Read for the summary, which follows the selected turn.
  useOpsFlowStore((s) => s.selectedTurnId);
  const [expanded, setExpanded] = useState(false);

  if (!session || session.nodes.length === 0) {
    return (
      <section aria-label="Operation Flow" className="flex h-full flex-col items-center justify-center gap-1 p-6 text-center">
        <p className="font-medium">No operations yet</p>
        <p className="text-sm text-muted">Start a conversation to see the workflow</p>
      </section>
    );
  }
  const summary = useOpsFlowStore.getState().getSummary();
  return (
    <section aria-label="Operation Flow" className="flex h-full min-h-72 flex-col">
      <div className="min-h-0 flex-1">
        <OpsFlowCanvas session={session} variant="compact" onExpand={() => setExpanded(true)} />
      </div>
      <CompactSummary summary={summary} />
      <Dialog
        open={expanded}
        onClose={() => setExpanded(false)}
        size="full"
        title="Operations"
        subtitle={`${session.nodes.length} steps across ${session.turns.length} turns`}
      >
        <div className="flex h-full flex-col gap-3">
          <div className="min-h-96 flex-1">
            <OpsFlowCanvas session={session} variant="expanded" />
          </div>
          <FullSummary summary={summary} />
        </div>
      </Dialog>
    </section>
  );
}
