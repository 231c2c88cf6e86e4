import { uniqueId } from "@/lib/ids";
import { readSetting, writeSetting } from "@/lib/stores/storage";

// A small product-analytics client: each recorded event is one POST of JSON to the ingestion
// address's "/capture" path. Its own state (the anonymous or identified id) stays in local storage.
// Nothing is captured automatically.

export const ANALYTICS_SERVICE_NAME = "Product analytics";
const STATE_KEY = "marrowdesk_analytics_id";

export interface AnalyticsClientOptions {
  key: string;
  host: string;
}

export class AnalyticsClient {
  private distinctId: string;

  constructor(private readonly options: AnalyticsClientOptions) {
    this.distinctId = readSetting(STATE_KEY) || uniqueId("anon_");
    writeSetting(STATE_KEY, this.distinctId);
  }

  capture(event: string, properties: Record<string, unknown>): void {
    this.send({ event, properties });
  }

  identify(userId: string, properties: Record<string, unknown>): void {
    const anonymousId = this.distinctId;
    this.distinctId = userId;
    writeSetting(STATE_KEY, userId);
    this.send({ event: "$identify", properties: { $anon_distinct_id: anonymousId, $set: properties } });
  }

  private send(message: { event: string; properties: Record<string, unknown> }): void {
    const body = JSON.stringify({
      api_key: this.options.key,
      event: message.event,
      distinct_id: this.distinctId,
      properties: message.properties,
      timestamp: new Date().toISOString(),
    });
    const url = `${this.options.host.replace(/\/$/, "")}/capture`;
    try {
      // Plain text keeps the request simple: no preflight, so a collector sees it at once.
      void fetch(url, { method: "POST", body, headers: { "Content-Type": "text/plain" }, keepalive: true }).catch(
        (error) => console.warn("[Analytics] Failed to send an event:", String(error)),
      );
    } catch (error) {
      console.warn("[Analytics] Failed to send an event:", String(error));
    }
  }
}
