import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";

export interface CollectedEvent {
  path?: string;
  body: Record<string, any>;
}

// A loopback collector standing in for the analytics service: keeps every event it is sent.
export async function startAnalyticsCollector() {
  const received: CollectedEvent[] = [];
  const server: Server = createServer((req, res) => {
    let text = "";
    req.on("data", (chunk) => (text += chunk));
    req.on("end", () => {
      received.push({ path: req.url, body: JSON.parse(text) });
      res.writeHead(200, { "access-control-allow-origin": "*" });
      res.end("{}");
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    received,
    host: `http://127.0.0.1:${(server.address() as AddressInfo).port}`,
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}
