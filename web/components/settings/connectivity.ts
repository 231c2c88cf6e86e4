import { api } from "@/lib/api";
import { errorText } from "@/lib/bridge/shell";
import { useStudioStore } from "@/lib/stores";

export type LatencyTone = "green" | "yellow" | "red";

export const latencyTone = (ms: number): LatencyTone => (ms < 100 ? "green" : ms < 500 ? "yellow" : "red");

// Pings the active server; the latency in milliseconds, noted in the ping history, or null on failure.
export async function pingServer(now: () => number = Date.now): Promise<number | null> {
  const start = now();
  try {
    await api.ping();
  } catch (error) {
    console.error("Ping failed:", errorText(error));
    return null;
  }
  const latency = now() - start;
  useStudioStore.getState().addPingResult({ time: new Date().toISOString(), latency });
  return latency;
}
