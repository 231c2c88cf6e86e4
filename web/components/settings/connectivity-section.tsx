"use client";
import { Activity } from "lucide-react";
import { useState } from "react";
import { latencyTone, pingServer } from "./connectivity";
import { Section } from "./section";

const TONE_CLASS = { green: "text-green-500", yellow: "text-yellow-500", red: "text-red-500" };

export function ConnectivitySection() {
  const [running, setRunning] = useState(false);
  const [latency, setLatency] = useState<number | null>(null);
  const ping = async () => {
    setRunning(true);
    const measured = await pingServer();
    if (measured !== null) setLatency(measured);
    setRunning(false);
  };
  return (
    <Section title="Connectivity Check" subtitle="Test connection latency to your MCP server">
      <div className="flex items-center gap-3">
        <button aria-label="Test Connection" disabled={running} onClick={() => void ping()}
          className="flex h-10 w-10 items-center justify-center rounded-full border border-foreground/20 disabled:opacity-50">
          <Activity className="h-4 w-4" />
        </button>
        <div className="flex-1">
          <p className="text-sm">{running ? "Pinging Server..." : "Test Connection"}</p>
          <p className="text-xs text-muted">Send a ping to your MCP server to verify connectivity and measure response latency.</p>
        </div>
        {latency !== null && (
          <div className="text-right">
            <p className={`font-mono ${TONE_CLASS[latencyTone(latency)]}`}>{latency}ms</p>
            <p className="text-xs text-muted">Last ping latency</p>
          </div>
        )}
      </div>
    </Section>
  );
}
